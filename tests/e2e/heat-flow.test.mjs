// The heat that flows through fixed-temperature sides, as a user meets it: an
// insulation ring held at 60 °C inside and 0 °C outside, opened as a file and
// calculated; the status line and the results panel show its flow, and its
// fRsi, which means nothing without a surface film, does not pass.
import { readFileSync } from 'node:fs';
import { test, expect } from './fixtures.mjs';
import { calculate, openProjectFile, statusLine } from './steps.mjs';

const ring = readFileSync(new URL('../fixtures/insulation-ring.korv.json', import.meta.url), 'utf8');
// 2 pi k dT / ln(r2 / r1) for k 0.04, 60 K, radii 50 and 100 mm.
const analytic = (2 * Math.PI * 0.04 * 60) / Math.log(2);

test('a ring held at fixed temperatures shows the heat flowing through it', async ({
  app,
  chooseFile,
  consoleErrors,
}) => {
  await openProjectFile(app, chooseFile, ring, 'insulation-ring.korv.json');
  await calculate(app);
  await expect(statusLine(app)).toHaveText(
    /^✓ U = [\d.]+ W\/m²K {2}\| {2}T: 0\.00°C → 60\.00°C {2}\| {2}Q = [\d.]+ W\/m$/,
  );
  const shown = (await statusLine(app).textContent()).match(/Q = ([\d.]+) W\/m$/)[1];
  expect(Math.abs(Number(shown) - analytic)).toBeLessThan(0.05);

  const panel = app.locator('.results-panel');
  await expect(panel.locator('[data-key="results.heatFlow"] .prop-value')).toHaveText(`${shown} W/m`);
  await expect(panel.locator('[data-key="results.frsi"] .prop-value')).toHaveText('N/A');
  const verdict = app.locator('.results-compliance-header');
  await expect(verdict).toHaveText(/^⚠️ Review required/);
  await verdict.click();
  await expect(app.locator('.results-check[data-check="frsi-threshold"]')).toHaveAttribute('data-status', 'warning');
  await expect(app.locator('.results-check[data-check="energy-balance"] .results-check-detail')).toHaveText(
    new RegExp(`^\\|Q_int\\| = ${shown.slice(0, 4)}\\d* W/m, \\|Q_ext\\| = ${shown.slice(0, 4)}\\d* W/m`),
  );
  expect(consoleErrors).toEqual([]);
});

// The examples as a user meets them: each of the nine opened from the File
// menu and calculated with the direct solver, then with CG where its stored
// iteration limit suffices; where it does not, the user reads the
// non-convergence sentence and nothing else changes.
import { test } from 'node:test';
/* global window */
import assert from 'node:assert/strict';
import { calculate, fitView, menu, parseRunStatus, shotColours, stringTables, withApp } from './journey-steps.mjs';

// [menu entry, CG converges within the stored limit, U W/(m²K), Q W/m]. U and Q
// for our own four projects: the wall's U is its one-dimensional value,
// 1 / (1/25 + 0.2/0.77 + 0.1/0.04 + 0.0125/0.25 + 1/7.69), over 500 mm at 20 K.
const EXAMPLES = [
  ['1. Insulated Wall Section', true, 0.3356, 3.35595],
  ['2. Window Frame', true, 1.66978, 3.0056],
  ['3. Balcony Thermal Bridge', true, 1.04052, 20.81033],
  ['4. Steel Stud Wall', false, 0.71462, 4.28774],
  ['5. Window Sill (THMX)', true],
  ['6. Window Head (THMX)', true],
  ['7. Window Jamb (THMX)', true],
  ['8. Divider (THMX)', true],
  ['9. Spacer (THMX)', true],
];

const snapshot = (page) =>
  page.evaluate(() => {
    const editor = window.__korvelEditor;
    const plain = (_key, value) => (ArrayBuffer.isView(value) ? Array.from(value) : value);
    return JSON.parse(JSON.stringify({ project: editor.project, results: editor.results }, plain));
  });

test('journey: the nine examples open and calculate, directly and by CG', { timeout: 900000 }, async (t) => {
  await withApp({}, async ({ page, consoleErrors }) => {
    const { en } = await stringTables(page);
    for (const [entry, cgConverges, u, q] of EXAMPLES) {
      await menu(page, `.example-file-btn:text-is("${entry}")`, 'Example Files');
      await page.waitForFunction(() => document.getElementById('status-message').textContent.startsWith('Loaded "'));
      const started = Date.now();
      const direct = parseRunStatus(await calculate(page, 'cholesky', 300000));
      const directMs = Date.now() - started;
      const solved = await snapshot(page);
      t.diagnostic(`${entry}: U ${solved.results.u_factor} Q ${solved.results.total_heat_flow} (${directMs} ms)`);
      const figures = solved.results;
      assert.equal(direct.u.toFixed(2), figures.u_factor.toFixed(2));
      assert.equal(direct.q.toFixed(2), figures.total_heat_flow.toFixed(2));
      if (u != null) {
        assert.ok(Math.abs(figures.u_factor - u) < 5e-5, `${entry}: U ${figures.u_factor} against ${u}`);
        assert.ok(Math.abs(figures.total_heat_flow - q) < 5e-5, `${entry}: Q ${figures.total_heat_flow} against ${q}`);
      }
      const cgStarted = Date.now();
      const text = await calculate(page, 'cg', 300000);
      t.diagnostic(`${entry}: CG ${text} (${Date.now() - cgStarted} ms)`);
      const after = await snapshot(page);
      if (cgConverges) {
        const cg = parseRunStatus(text);
        assert.ok(Math.abs(cg.u - direct.u) <= 1e-4, `${entry}: CG U ${cg.u} against ${direct.u}`);
        const worst = Math.max(
          ...after.results.temperatures.map((v, i) => Math.abs(v - solved.results.temperatures[i])),
        );
        assert.ok(worst < 1e-4, `${entry}: CG and the direct solver differ by ${worst} K`);
      } else {
        assert.equal(text, `⚠ ${en['error.convergence']}`);
        assert.deepEqual(after.results, solved.results, `${entry}: the results stay as they were`);
        assert.equal(solved.project.solverSettings.maxIterations, 5000);
        assert.equal(after.project.solverSettings.solver, 'cg');
        assert.deepEqual({ ...after.project, solverSettings: solved.project.solverSettings }, solved.project);
      }
      // The picture shows the field: the warmest triangle red, the coldest blue.
      await fitView(page);
      const [warmest, coldest] = await page.evaluate(() => {
        const { mesh, temperatures } = window.__korvelEditor.results;
        let hot = null;
        let cold = null;
        for (const t of mesh.triangles) {
          const ids = [t.n0, t.n1, t.n2];
          const mean = ids.reduce((sum, i) => sum + temperatures[i], 0) / 3;
          const centre = ids.reduce((c, i) => [c[0] + mesh.nodes[i].x / 3, c[1] + mesh.nodes[i].y / 3], [0, 0]);
          if (!hot || mean > hot.mean) hot = { mean, centre };
          if (!cold || mean < cold.mean) cold = { mean, centre };
        }
        return [hot.centre, cold.centre];
      });
      const [hot, cold] = await shotColours(page, `example-${entry.split('.')[0]}`, [warmest, coldest]);
      assert.ok(hot[0] > hot[2] + 60, `${entry}: the warmest spot shows rgb(${hot})`);
      assert.ok(cold[2] > cold[0] + 60, `${entry}: the coldest spot shows rgb(${cold})`);
    }
    assert.deepEqual(consoleErrors, []);
  });
});

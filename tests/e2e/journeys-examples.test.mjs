// The examples as a user meets them: each of the nine opened from the File
// menu and calculated with the direct solver, then with CG where its stored
// iteration limit suffices; where it does not, the user reads the
// non-convergence sentence and nothing else changes.
/* global window */
import assert from 'node:assert/strict';
import { expect } from './fixtures.mjs';
import { calculate, fitView, menu, parseRunStatus, shotColours, stringTables, tab, test } from './journey-steps.mjs';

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

// One test per example, so that the parallel workers share the eighteen
// calculations.
for (const [entry, cgConverges, u, q] of EXAMPLES) {
  test(`journey: example ${entry} opens and calculates, directly and by CG`, async ({ app: page, consoleErrors }) => {
    const { en } = stringTables();
    await menu(page, `.example-file-btn:text-is("${entry}")`, 'Example Files');
    await expect(page.locator('#status-message')).toHaveText(/^Loaded "/);
    const started = Date.now();
    const direct = parseRunStatus(await calculate(page, 'cholesky'));
    const directMs = Date.now() - started;
    const solved = await snapshot(page);
    console.log(`${entry}: U ${solved.results.u_factor} Q ${solved.results.total_heat_flow} (${directMs} ms)`);
    const figures = solved.results;
    assert.equal(direct.u.toFixed(2), figures.u_factor.toFixed(2));
    assert.equal(direct.q.toFixed(2), figures.total_heat_flow.toFixed(2));
    if (u != null) {
      assert.ok(Math.abs(figures.u_factor - u) < 5e-5, `${entry}: U ${figures.u_factor} against ${u}`);
      assert.ok(Math.abs(figures.total_heat_flow - q) < 5e-5, `${entry}: Q ${figures.total_heat_flow} against ${q}`);
    }
    const cgStarted = Date.now();
    const text = await calculate(page, 'cg');
    console.log(`${entry}: CG ${text} (${Date.now() - cgStarted} ms)`);
    const after = await snapshot(page);
    if (cgConverges) {
      const cg = parseRunStatus(text);
      assert.ok(Math.abs(cg.u - direct.u) <= 1e-4, `${entry}: CG U ${cg.u} against ${direct.u}`);
      const worst = Math.max(...after.results.temperatures.map((v, i) => Math.abs(v - solved.results.temperatures[i])));
      assert.ok(worst < 1e-4, `${entry}: CG and the direct solver differ by ${worst} K`);
    } else {
      assert.equal(text, `⚠ ${en['error.convergence']}`);
      assert.deepEqual(after.results, solved.results, `${entry}: the results stay as they were`);
      assert.equal(solved.project.solverSettings.maxIterations, 5000);
      assert.equal(after.project.solverSettings.solver, 'cg');
      assert.deepEqual({ ...after.project, solverSettings: solved.project.solverSettings }, solved.project);
    }
    // The results tab's picture shows the field: for bands of the temperature range
    // (between isotherm levels), the centre of the largest triangle in each band is
    // blue when cold, green half-way and red when warm.
    await tab(page, 'results');
    await fitView(page);
    const bands = [
      ['cold', 0.06, 0.08],
      ['middle', 0.41, 0.43],
      ['warm', 0.93, 0.95],
    ];
    const centres = await page.evaluate((bands) => {
      const { mesh: record, temperatures } = window.__korvelEditor.results;
      const mesh = {
        nodes: Array.from({ length: record.nodeXY.length / 2 }, (_, i) => ({
          x: record.nodeXY[2 * i],
          y: record.nodeXY[2 * i + 1],
        })),
        triangles: Array.from({ length: record.triangleCorners.length / 4 }, (_, t) => ({
          n0: record.triangleCorners[4 * t],
          n1: record.triangleCorners[4 * t + 1],
          n2: record.triangleCorners[4 * t + 2],
          region_index: record.triangleCorners[4 * t + 3],
        })),
      };
      const lo = Math.min(...temperatures);
      const range = Math.max(...temperatures) - lo;
      return bands.map(([, from, to]) => {
        let best = null;
        for (const t of mesh.triangles) {
          const [a, b, c] = [t.n0, t.n1, t.n2].map((i) => mesh.nodes[i]);
          const f = ([t.n0, t.n1, t.n2].reduce((sum, i) => sum + temperatures[i], 0) / 3 - lo) / range;
          const area = Math.abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
          if (f >= from && f <= to && (!best || area > best.area)) {
            best = { area, centre: [(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3] };
          }
        }
        return best.centre;
      });
    }, bands);
    const [cold, middle, warm] = await shotColours(page, `example-${entry.split('.')[0]}`, centres);
    assert.ok(cold[2] > cold[0] + 60, `${entry}: a cold spot shows rgb(${cold})`);
    assert.ok(middle[1] > middle[0] + 40 && middle[1] > middle[2] + 40, `${entry}: a middle spot shows rgb(${middle})`);
    assert.ok(warm[0] > warm[2] + 60, `${entry}: a warm spot shows rgb(${warm})`);
    assert.deepEqual(consoleErrors, []);
  });
}

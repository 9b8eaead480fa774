// @vitest-environment happy-dom
// The Results Summary block shows the results the editor holds, and nothing
// once there are none, so a new or opened project never shows older figures;
// of a field that is no result, only what the results panel shows of it.
import { describe, expect, it } from 'vitest';
import { oneTriangleMesh, sampleResults } from '../../model/sample-results';
import { interiorAndExteriorOnR1 } from '../../model/test-shapes';
import { fillResultsSummary } from './run-calculation';

const IDS = ['val-u-factor', 'val-min-temp', 'val-max-temp', 'val-heat-flow'];

function summaryBlock(): void {
  document.body.replaceChildren(
    ...IDS.map((id) => {
      const span = document.createElement('span');
      span.id = id;
      span.textContent = '—';
      return span;
    }),
  );
}

const shown = (): string[] => IDS.map((id) => document.getElementById(id)?.textContent ?? '');

describe('the results summary', () => {
  it('fills from results, then goes back to dashes when the results go', () => {
    summaryBlock();
    const results = sampleResults({ u_factor: 0.29271, min_temp: 0.2341, max_temp: 19.2388, total_heat_flow: 2.9267 });
    fillResultsSummary(results, 2, []);
    expect(shown()).toEqual(['0.29 W/m²K', '0.23 °C', '19.24 °C', '2.93 W/m']);
    fillResultsSummary(null, 2, []);
    expect(shown()).toEqual(['—', '—', '—', '—']);
  });

  it('shows of a field outside its conditions’ range only the range, as the results panel above it', () => {
    summaryBlock();
    const conditions = interiorAndExteriorOnR1();
    const mesh = oneTriangleMesh();
    const field = { mesh, u_factor: 3.2, min_temp: -4667.58, max_temp: 7.76, total_heat_flow: 9.6 };
    const inside = sampleResults({ ...field, temperatures: Float64Array.from([-10, 7.76, 5]), min_temp: -10 });
    fillResultsSummary(inside, 2, conditions);
    expect(shown()).toEqual(['3.20 W/m²K', '-10.00 °C', '7.76 °C', '9.60 W/m']);
    const outside = sampleResults({ ...field, temperatures: Float64Array.from([-4667.58, 7.76, 5]) });
    fillResultsSummary(outside, 2, conditions);
    expect(shown()).toEqual(['—', '-4667.58 °C', '7.76 °C', '—']);
  });
});

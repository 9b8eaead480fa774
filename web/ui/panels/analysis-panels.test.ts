// @vitest-environment happy-dom
// The calculate, psi and results panels follow the project after every change
// notification and address records by id, so an edit never lands on a record
// of another project.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Editor } from '../../model/editor';
import { createDefaultProject, type Project } from '../../model/project';
import { oneTriangleMesh, sampleResults } from '../../model/sample-results';
import { convectiveOnR1, interiorAndExteriorOnR1 } from '../../model/test-shapes';
import { resultsToCsv } from '../../io/results-csv';
import { resultsSummaryText, rValueParts } from '../../io/results-summary';
import { CalculatePanel } from './calculate-panel';
import { comparisonRows, ResultsPanel } from './results-panel';
import { MeshPanel } from './mesh-panel';
import type { AnalysisWorkerClient } from '../../engine/worker-client';
import { recordSolvedModel } from '../../model/solved-model';
import { measureField, runResultChecks } from '../../engine/result-checks';
import { meshFromLists } from '../../model/mesh-record';
import { DESKTOP_BRIDGE_GLOBAL } from '../../platform/desktop-bridge';
import { setLanguage } from '../../common/translate';
import { packedFluxes } from '../../model/results-record';

// The real checks, counted: a panel rebuild must not work them out again,
// nor a report of the checks after a run measure the field again.
vi.mock('../../engine/result-checks', async (actual) => {
  const real = await actual<typeof import('../../engine/result-checks')>();
  return { ...real, runResultChecks: vi.fn(real.runResultChecks), measureField: vi.fn(real.measureField) };
});

const noWorker = (): AnalysisWorkerClient => {
  throw new Error('no worker in this test');
};

function withComponents(names: string[]): Project {
  const base = createDefaultProject();
  return {
    ...base,
    psiComponents: names.map((name, i) => ({ id: `psi-${i}-${name}`, name, uValue: 0.3, length: 1000 })),
  };
}

function change(input: HTMLInputElement | HTMLSelectElement, value: string): void {
  input.value = value;
  input.dispatchEvent(new Event('change'));
}

describe('the calculate panel', () => {
  it('shows the settings of a project that replaced the current one', async () => {
    const editor = new Editor();
    const container = document.createElement('div');
    const panel = new CalculatePanel(container, editor, () => {}, noWorker);
    await panel.probed;
    const entry = container.querySelector('.calc-max-iterations') as HTMLInputElement;
    change(entry, '800');
    expect(editor.project.solverSettings.maxIterations).toBe(800);
    const replacement = createDefaultProject();
    editor.replaceProject({ ...replacement, solverSettings: { ...replacement.solverSettings, maxIterations: 321 } });
    editor.notifyChange();
    expect(entry.value).toBe('321');
    change(container.querySelector('.calc-tolerance') as HTMLInputElement, '-1');
    expect(editor.project.solverSettings.convergenceTolerance).toBe(1e-10);
    expect((container.querySelector('.calc-tolerance') as HTMLInputElement).value).toBe('1e-10');
    // No GPU in this page: the third entry stays disabled with the browser hint.
    expect((container.querySelector('.calc-solver') as HTMLSelectElement).options[2]!.disabled).toBe(true);
    expect((container.querySelector('.calc-browser-hint') as HTMLElement).hidden).toBe(false);
  });

  it('edits the psi component of the card, by id, after undo and after another project came in', async () => {
    const editor = new Editor({ project: withComponents(['A', 'B', 'C']) });
    const container = document.createElement('div');
    await new CalculatePanel(container, editor, () => {}, noWorker).probed;
    const cards = () => [...container.querySelectorAll('.psi-component')];
    expect(cards()).toHaveLength(3);
    (cards()[1]!.querySelector('.psi-remove-btn') as HTMLButtonElement).click();
    expect(editor.project.psiComponents.map((c) => c.name)).toEqual(['A', 'C']);
    (container.querySelector('.psi-add-btn') as HTMLButtonElement).click();
    expect(editor.project.psiComponents.map((c) => c.name)).toEqual(['A', 'C', 'Component 3']);

    editor.replaceProject(withComponents(['X']));
    editor.notifyChange();
    expect(cards()).toHaveLength(1);
    change(cards()[0]!.querySelector('.psi-u') as HTMLInputElement, '0.5');
    change(cards()[0]!.querySelector('.psi-length') as HTMLInputElement, '-3');
    expect(editor.project.psiComponents).toEqual([{ id: 'psi-0-X', name: 'X', uValue: 0.5, length: 1000 }]);
    expect((cards()[0]!.querySelector('.psi-length') as HTMLInputElement).value).toBe('1000');
    expect(container.querySelector('.psi-hint')).toBeNull();
  });

  it('gives components added within one millisecond ids of their own, so each card edits its own', async () => {
    const clock = vi.spyOn(Date, 'now').mockReturnValue(1_700_000_000_000);
    const editor = new Editor();
    const container = document.createElement('div');
    await new CalculatePanel(container, editor, () => {}, noWorker).probed;
    for (let i = 0; i < 2; i++) (container.querySelector('.psi-add-btn') as HTMLButtonElement).click();
    const cards = [...container.querySelectorAll('.psi-component')];
    change(cards[1]!.querySelector('.psi-name') as HTMLInputElement, 'Roof');
    (cards[0]!.querySelector('.psi-remove-btn') as HTMLButtonElement).click();
    expect(editor.project.psiComponents).toEqual([
      { id: 'psi-1700000000001', name: 'Roof', uValue: 0.3, length: 1000 },
    ]);
    clock.mockRestore();
  });
});

describe('the calculate panel on the desktop', () => {
  /** The panel once the host has answered its GPU probe with `adapter`. */
  async function probedWith(adapter: string): Promise<HTMLElement> {
    const refused = async (): Promise<never> => {
      throw 'not used';
    };
    vi.stubGlobal(DESKTOP_BRIDGE_GLOBAL, {
      invoke: async (name: string) => (name === 'check_gpu' ? adapter : refused()),
      open: refused,
      save: refused,
      readTextFile: refused,
      writeTextFile: refused,
      writeFile: refused,
      message: refused,
      confirm: refused,
    });
    const editor = new Editor();
    editor.updateProject((draft) => {
      draft.solverSettings.solver = 'cg-webgpu';
    });
    const container = document.createElement('div');
    await new CalculatePanel(container, editor, () => {}, noWorker).probed;
    return container;
  }
  const shown = (container: HTMLElement) => ({
    entry: (container.querySelector('.calc-solver') as HTMLSelectElement).options[2]!.textContent,
    line: container.querySelector('.calc-gpu-info')!.textContent,
    card: container.querySelector('.calc-solver-info-gpu')?.textContent,
  });

  afterEach(() => {
    vi.unstubAllGlobals();
    setLanguage('en');
  });

  it('names a software device as one that runs on the processor, in the language chosen', async () => {
    const container = await probedWith('llvmpipe (LLVM 15.0.6, 256 bits) (Vulkan) (CPU)');
    expect(shown(container)).toEqual({
      entry: 'CG on the processor (native GPU solver)',
      line: 'GPU: llvmpipe (LLVM 15.0.6, 256 bits) (Vulkan, runs on the processor) (native)',
      card: '🖥 llvmpipe (LLVM 15.0.6, 256 bits) (Vulkan, runs on the processor)',
    });
    setLanguage('pl');
    expect(shown(container)).toEqual({
      entry: 'CG na procesorze (natywny solver GPU)',
      line: 'GPU: llvmpipe (LLVM 15.0.6, 256 bits) (Vulkan, działa na procesorze) (natywny)',
      card: '🖥 llvmpipe (LLVM 15.0.6, 256 bits) (Vulkan, działa na procesorze)',
    });
  });

  it('names a graphics processor as the host gives it', async () => {
    const container = await probedWith('NVIDIA GeForce RTX 3060 (Vulkan)');
    expect(shown(container)).toEqual({
      entry: 'CG (native GPU solver)',
      line: 'GPU: NVIDIA GeForce RTX 3060 (Vulkan) (native)',
      card: '🖥 NVIDIA GeForce RTX 3060 (Vulkan)',
    });
  });
});

describe('the results panel', () => {
  it('shows the hint without results, the figures with them, and follows the display settings', () => {
    const editor = new Editor();
    const container = document.createElement('div');
    new ResultsPanel(container, editor);
    expect(container.querySelector('.results-values')?.textContent).toBe('No results loaded');
    editor.results = sampleResults({ u_factor: 0.3456, frsi: 0.719 });
    const frsi = container.querySelector('[data-key="results.frsi"] .prop-value') as HTMLElement;
    // The heat-flow calculation's fRsi is shown without a verdict.
    expect(frsi.textContent).toBe('0.719');
    expect(container.querySelector('[data-key="results.ufactor"] .prop-value')?.textContent).toBe('0.35 W/m²K');
    change(container.querySelector('.results-decimals') as HTMLSelectElement, '4');
    expect(container.querySelector('[data-key="results.ufactor"] .prop-value')?.textContent).toBe('0.3456 W/m²K');
    editor.undo();
    expect((container.querySelector('.results-decimals') as HTMLSelectElement).value).toBe('2');
  });

  it('judges results against the model they were solved for, not the project edited since', () => {
    const base = createDefaultProject();
    const solvedFor = {
      ...base,
      boundaryConditions: [convectiveOnR1('bc1', 'interior', 20, 7.69, 1), convectiveOnR1('bc2', 'exterior', 0, 25, 3)],
    };
    const editor = new Editor({ project: solvedFor });
    const container = document.createElement('div');
    new ResultsPanel(container, editor);
    const results = sampleResults({ u_factor: 0.5 });
    recordSolvedModel(results, { regions: solvedFor.regions, boundaryConditions: solvedFor.boundaryConditions });
    editor.results = results;
    const bcCheck = () =>
      (container.querySelector('.results-check[data-check="boundary-conditions"]') as HTMLElement).dataset['status'];
    expect(bcCheck()).toBe('pass');
    editor.updateProject((draft) => {
      draft.boundaryConditions = [];
    });
    editor.notifyChange();
    expect(bcCheck()).toBe('pass');
    expect(container.querySelector('[data-key="results.rvalue"] .prop-value')?.textContent).toBe('1.83 m²K/W');
  });

  it('shows fRsi at both interior surface resistances: pending, then the outcome the checks report', () => {
    const base = createDefaultProject();
    const conditions = [convectiveOnR1('bc1', 'interior', 20, 7.69, 1), convectiveOnR1('bc2', 'exterior', 0, 25, 3)];
    const editor = new Editor({ project: { ...base, boundaryConditions: conditions } });
    const container = document.createElement('div');
    new ResultsPanel(container, editor);
    const results = sampleResults({ u_factor: 0.5, frsi: 0.795, verification: { mould: { state: 'pending' } } });
    recordSolvedModel(results, { regions: [], boundaryConditions: conditions });
    editor.results = results;
    const row = (key: string) => container.querySelector(`[data-key="${key}"]`) as HTMLElement;
    const value = (key: string) => row(key).querySelector('.prop-value')!.textContent;
    expect(row('results.frsi').textContent).toBe('fRsi (Rsi 0.13 m²K/W)0.795');
    expect(value('results.frsiMould')).toBe('⏳ being computed');
    const verdict = () => container.querySelector('.results-compliance-header')!.textContent;
    expect(verdict()).toMatch(/^⏳ Checking the mesh and the mould risk…/);
    const mouldCheck = () =>
      (container.querySelector('.results-check[data-check="frsi-threshold"]') as HTMLElement).dataset['status'];
    expect(mouldCheck()).toBe('pending');
    // The balcony's figure at Rsi 0.25: at risk, where 0.795 would have passed.
    results.verification = {
      mould: { state: 'done', value: { rsi: 0.25, frsi: 0.692, surfaceTemp: 10.76, point: { x: 0, y: 0 } } },
    };
    editor.resultsChecked();
    expect(row('results.frsiMould').textContent).toBe('fRsi (Rsi 0.25 m²K/W)0.692 ❌ (mould risk!)');
    expect(mouldCheck()).toBe('fail');
    expect(verdict()).toMatch(/^❌ Non-compliant/);
    expect(container.querySelector('.results-verdict-note[data-check="frsi-threshold"]')?.textContent).toBe(
      '❌ fRsi ≥ 0.72: fRsi = 0.692 at Rsi = 0.25 m²K/W — mould risk (EN ISO 13788)',
    );
  });

  it('says first that no heat flows between the interior and the exterior, with no U, R or fRsi', () => {
    const editor = new Editor();
    const container = document.createElement('div');
    new ResultsPanel(container, editor);
    editor.results = sampleResults({ u_factor: null, frsi: null, total_heat_flow: -2e-14 });
    expect(container.querySelector('.results-no-heat-path')?.textContent).toBe(
      '⚠ No heat flows between the interior and the exterior: each needs edges of its own, so there is no U, R, fRsi or ψ',
    );
    for (const key of ['results.ufactor', 'results.rvalue', 'results.frsi']) {
      expect(container.querySelector(`[data-key="${key}"] .prop-value`)?.textContent).toBe('N/A');
    }
    expect(container.querySelector('[data-key="results.psi"]')).toBeNull();
    // Round-off of a flow that is none reads 0, without its sign.
    expect(container.querySelector('[data-key="results.heatFlow"] .prop-value')?.textContent).toBe('0.00 W/m');
  });

  it('shows a field outside its conditions’ range as no result: the warning, its range, and no figure', () => {
    const base = createDefaultProject();
    const conditions = interiorAndExteriorOnR1();
    const editor = new Editor({ project: { ...base, boundaryConditions: conditions } });
    const container = document.createElement('div');
    new ResultsPanel(container, editor);
    const mesh = oneTriangleMesh();
    const results = sampleResults({
      ...{ u_factor: 2.28, frsi: 0.9, min_temp: -1088.66, max_temp: 21.12, psi_value: 0.1 },
      ...{ temperatures: Float64Array.from([-1088.66, 21.12, 5]), mesh, min_interior_surface_temp: 7 },
    });
    recordSolvedModel(results, { regions: [], boundaryConditions: conditions });
    editor.results = results;
    expect(container.querySelector('.results-untrusted')?.textContent).toMatch(
      /^⚠ The field cannot be trusted: it reaches -1088\.66 to 21\.12 °C, outside the -10\.00 to 20\.00 °C of its conditions \(/,
    );
    const value = (key: string) => container.querySelector(`[data-key="${key}"] .prop-value`)?.textContent;
    for (const key of ['results.ufactor', 'results.rvalue', 'results.heatFlow', 'results.frsi']) {
      expect(value(key)).toBe('N/A');
    }
    expect([value('results.minTemp'), value('results.maxTemp')]).toEqual(['-1088.66 °C', '21.12 °C']);
    for (const key of ['results.frsiMould', 'results.minIntSurfTemp', 'results.psi']) {
      expect(container.querySelector(`[data-key="${key}"]`)).toBeNull();
    }
  });

  it('works the checks out once per results and model: rebuilds reuse them, new results or a new model do not', () => {
    const editor = new Editor();
    const container = document.createElement('div');
    new ResultsPanel(container, editor);
    const checks = vi.mocked(runResultChecks);
    checks.mockClear();
    const first = sampleResults({ u_factor: 0.5 });
    editor.results = first;
    editor.notifyChange();
    change(container.querySelector('.results-decimals') as HTMLSelectElement, '3');
    expect(checks).toHaveBeenCalledTimes(1);
    editor.results = sampleResults({ u_factor: 0.5 });
    expect(checks).toHaveBeenCalledTimes(2);
    // Without a recorded solved model the project stands in for it: an edit is a new model.
    editor.updateProject((draft) => {
      draft.boundaryConditions = [];
    });
    editor.notifyChange();
    expect(checks).toHaveBeenCalledTimes(3);
    expect(checks.mock.calls.map((call) => call[0])).toEqual([first, editor.results, editor.results]);
  });

  it('measures a field once per model: the checks after its run report without measuring it again', () => {
    const base = createDefaultProject();
    const conditions = [convectiveOnR1('bc1', 'interior', 20, 7.69, 1), convectiveOnR1('bc2', 'exterior', 0, 25, 3)];
    const editor = new Editor({ project: { ...base, boundaryConditions: conditions } });
    const container = document.createElement('div');
    new ResultsPanel(container, editor);
    const [checks, measured] = [vi.mocked(runResultChecks), vi.mocked(measureField)];
    checks.mockClear();
    measured.mockClear();
    const results = sampleResults({ u_factor: 0.5, frsi: 0.8, verification: { mould: { state: 'pending' } } });
    recordSolvedModel(results, { regions: [], boundaryConditions: conditions });
    editor.results = results;
    const mouldCheck = () =>
      (container.querySelector('.results-check[data-check="frsi-threshold"]') as HTMLElement).dataset['status'];
    expect(mouldCheck()).toBe('pending');
    const surface = { rsi: 0.25, surfaceTemp: 10.76, point: { x: 0, y: 0 } };
    results.verification = { mould: { state: 'done', value: { ...surface, frsi: 0.692 } } };
    editor.resultsChecked();
    expect(mouldCheck()).toBe('fail');
    results.verification = { ...results.verification, refinement: { state: 'pending' } };
    editor.resultsChecked();
    expect(checks).toHaveBeenCalledTimes(3);
    expect(measured).toHaveBeenCalledTimes(1);
    // Each report judged with the measures of the first.
    expect(new Set(checks.mock.calls.map((call) => call[4])).size).toBe(1);
    // Without a recorded model an edit of the project is a new model, measured anew.
    const unrecorded = sampleResults({ u_factor: 0.5 });
    editor.results = unrecorded;
    editor.updateProject((draft) => {
      draft.boundaryConditions = [];
    });
    editor.notifyChange();
    expect(measured).toHaveBeenCalledTimes(3);
  });

  it('shows the checks in the language chosen since they were worked out, without measuring the field again', () => {
    const editor = new Editor();
    const container = document.createElement('div');
    new ResultsPanel(container, editor);
    const measured = vi.mocked(measureField);
    measured.mockClear();
    editor.results = sampleResults({ u_factor: 0.5, verification: { refinement: { state: 'pending' } } });
    const detail = () =>
      container.querySelector('.results-check[data-check="mesh-quality"] .results-check-detail')!.textContent;
    expect(detail()).toMatch(
      /^The heat flow on the mesh refined once more \(element size halved\) is being computed; /,
    );
    try {
      setLanguage('pl');
      expect(detail()).toMatch(/^Trwa obliczanie strumienia ciepła na siatce zagęszczonej jeszcze raz/);
    } finally {
      setLanguage('en');
    }
    expect(detail()).toMatch(/^The heat flow on the mesh refined once more/);
    expect(measured).toHaveBeenCalledTimes(1);
  });

  it('refuses a manual range whose minimum is not below its maximum', () => {
    const editor = new Editor();
    const container = document.createElement('div');
    new ResultsPanel(container, editor);
    const { minTemp, maxTemp } = editor.project.resultsDisplay;
    change(container.querySelector('.results-min-temp') as HTMLInputElement, String(maxTemp));
    change(container.querySelector('.results-max-temp') as HTMLInputElement, String(minTemp - 1));
    expect(editor.project.resultsDisplay).toMatchObject({ minTemp, maxTemp });
    change(container.querySelector('.results-max-temp') as HTMLInputElement, String(maxTemp + 5));
    expect(editor.project.resultsDisplay.maxTemp).toBe(maxTemp + 5);
  });

  it('colours the comparison by what is better', () => {
    const baseline = sampleResults({ u_factor: 0.4, frsi: 0.8, min_temp: 5, psi_value: null });
    const current = sampleResults({ u_factor: 0.35, frsi: 0.78, min_temp: 5, psi_value: 0.1 });
    const rows = comparisonRows(current, baseline, 2);
    expect(rows.map((r) => [r.label, r.delta, r.verdict])).toEqual([
      ['U-factor', '-0.05', 'better'],
      ['Min Temp', '0.00', 'same'],
      ['Max Temp', '0.00', 'same'],
      ['Heat Flow', '0.00', 'same'],
      ['fRsi', '-0.02', 'worse'],
    ]);
  });
});

describe('the exports', () => {
  it('writes two nodes and one triangle as six lines at full precision', () => {
    const results = sampleResults({
      temperatures: Float64Array.from([20, 1e-7]),
      heat_fluxes: packedFluxes([{ qx: 3, qy: 4 }]),
      mesh: meshFromLists(
        [
          { x: 0.000001, y: 21.5 },
          { x: 300, y: 1e21 },
        ],
        [{ n0: 0, n1: 1, n2: 1, region_index: 0 }],
      ),
    });
    expect(resultsToCsv(results).split('\n')).toEqual([
      'node_index,x_mm,y_mm,temperature_C',
      '0,0.000001,21.5,20',
      '1,300,1e+21,1e-7',
      '',
      'element_index,n0,n1,n2,qx_W_m2,qy_W_m2,q_magnitude_W_m2',
      '0,0,1,1,3,4,5',
    ]);
  });

  it('gives R from U and the film coefficients, and the summary lines', () => {
    const sides = [convectiveOnR1('bc1', 'interior', 20, 7.69, 1), convectiveOnR1('bc2', 'exterior', 0, 25, 3)];
    const r = rValueParts(0.5, sides)!;
    expect([r.rsi.toFixed(2), r.rse.toFixed(2), r.r.toFixed(2)]).toEqual(['0.13', '0.04', '1.83']);
    expect(rValueParts(0.5, [sides[0]!])).toBeNull();
    const text = resultsSummaryText(sampleResults({ u_factor: 0.5, frsi: 0.8 }), sides, 2);
    expect(text.split('\n')).toEqual([
      'U-factor\t0.50 W/m²K',
      'R-value\t1.83 m²K/W',
      'Min Temp\t0.00 °C',
      'Max Temp\t20.00 °C',
      'Heat Flow\t0.00 W/m',
      'fRsi\t0.800',
      'Nodes\t0',
      'Elements\t0',
    ]);
  });

  it('copies of a field outside its conditions’ range its range and no figure, as the panel shows it', () => {
    const conditions = interiorAndExteriorOnR1();
    const mesh = oneTriangleMesh();
    const results = sampleResults({
      ...{ u_factor: 2.28, frsi: 0.9, min_temp: -1088.66, max_temp: 21.12, psi_value: 0.1, total_heat_flow: 6.84 },
      ...{ temperatures: Float64Array.from([-1088.66, 21.12, 5]), mesh, min_interior_surface_temp: 7 },
      verification: {
        mould: { state: 'done', value: { rsi: 0.25, frsi: 0.8, surfaceTemp: 14, point: { x: 0, y: 0 } } },
      },
    });
    expect(resultsSummaryText(results, conditions, 2).split('\n')).toEqual([
      'U-factor\t— W/m²K',
      'Min Temp\t-1088.66 °C',
      'Max Temp\t21.12 °C',
      'Heat Flow\t— W/m',
      'Nodes\t3',
      'Elements\t1',
    ]);
  });
});

describe('the mesh panel', () => {
  it('shows what the project holds after a replacement and never a refused entry', () => {
    const editor = new Editor();
    const container = document.createElement('div');
    new MeshPanel(container, editor);
    const q = <T extends Element>(selector: string) => container.querySelector(selector) as T;
    expect([q<HTMLInputElement>('.min-thumb').value, q<HTMLInputElement>('.max-thumb').value]).toEqual(['0', '100']);
    expect(q('.mesh-max-value').textContent).toBe('5 mm');
    change(q<HTMLInputElement>('.mesh-min-angle'), '40');
    expect(editor.project.meshSettings.minAngle).toBe(20);
    expect(q<HTMLInputElement>('.mesh-min-angle').value).toBe('20');

    const next = createDefaultProject();
    editor.replaceProject({
      ...next,
      meshSettings: { ...next.meshSettings, maxEdgeLength: 16, minEdgeLength: 1.5, minAngle: 25 },
    });
    editor.notifyChange();
    expect([q<HTMLInputElement>('.min-thumb').value, q<HTMLInputElement>('.max-thumb').value]).toEqual(['48', '151']);
    expect([q('.mesh-min-value').textContent, q('.mesh-max-value').textContent]).toEqual(['1.5 mm', '16 mm']);
    expect(q<HTMLInputElement>('.mesh-min-angle').value).toBe('25');

    // The minimum thumb pushed past the maximum stops there; the gesture's end stores both.
    const min = q<HTMLInputElement>('.min-thumb');
    min.value = '180';
    min.dispatchEvent(new Event('input'));
    expect(min.value).toBe('151');
    min.dispatchEvent(new Event('change'));
    expect(editor.project.meshSettings).toMatchObject({ minEdgeLength: 16, maxEdgeLength: 16 });
  });
});

import { afterEach, describe, expect, it } from 'vitest';
import { solverErrorMessage } from './solver-error-message';
import { setLanguage, translate, type Language } from '../../common/translate';

afterEach(() => setLanguage('en'));

// [message, errorType, key the sentence comes from]
const CASES: [string, string | undefined, string][] = [
  ['Matrix is singular or not positive-definite', 'SingularMatrixError', 'error.singularMatrix'],
  ['CG did not converge after 5000 iterations', 'ConvergenceError', 'error.convergence'],
  ['Material m9 not found', 'AssemblyError', 'error.assembly'],
  ['anything', 'MeshError', 'error.mesh'],
  ['No triangles generated', 'unknown', 'error.noTriangles'],
  ['Node not found at (1, 2)', 'unknown', 'error.nodeNotFound'],
  ['Meshing unavailable: triangulation WASM failed to load', 'unknown', 'error.wasmFailed'],
  ['WebGPU solver diverged (numerical breakdown)', undefined, 'error.diverged'],
  ['matrix not positive definite', 'unknown', 'error.singular'],
  ['SINGULAR pivot', 'unknown', 'error.singular'],
];

describe('solverErrorMessage', () => {
  it.each(['en', 'pl'] as Language[])('gives each failure its sentence in %s', (lang) => {
    setLanguage(lang);
    for (const [message, errorType, key] of CASES) {
      // A missing material is what the assembly advice speaks to: the engine's words lead, the advice follows.
      const lead = errorType === 'AssemblyError' ? `${message}. ` : '';
      expect(solverErrorMessage(message, errorType)).toBe(lead + translate(key));
    }
    expect(solverErrorMessage('disk on fire', 'unknown')).toBe(translate('error.solverPrefix') + 'disk on fire');
  });

  it('uses Polish texts that differ from the English ones', () => {
    setLanguage('pl');
    expect(solverErrorMessage('x', 'ConvergenceError')).toMatch(/^Solver nie osiągnął zbieżności/);
    expect(solverErrorMessage('disk on fire')).toBe('Błąd solvera: disk on fire');
  });

  it.each([
    [
      'Material "m1" of region "r1" has the conductivity -0.5 W/(m·K); a conductivity must be a positive number of at most 100000 W/(m·K)',
      false,
    ],
    ['Boundary condition "bc1" has the temperature -300 °C; a temperature must lie above absolute zero', false],
    ['The mesh has more nodes than 32-bit indices can address', false],
    ['Region "r2" references non-existent material "custom-9"', true],
    ['No boundary conditions have edges assigned. Assign at least one boundary condition to an edge.', true],
  ])("leads an assembly refusal with the engine's sentence: %s (advice %s)", (message, advice) => {
    const shown = solverErrorMessage(message, 'AssemblyError');
    expect(shown.startsWith(message)).toBe(true);
    expect(shown.includes(translate('error.assembly'))).toBe(advice);
  });

  it('gives the advice alone when the engine said nothing', () => {
    expect(solverErrorMessage('  ', 'AssemblyError')).toBe(translate('error.assembly'));
  });

  it('prefers the error class over what the message says', () => {
    expect(solverErrorMessage('No triangles generated', 'ConvergenceError')).toBe(translate('error.convergence'));
  });
});

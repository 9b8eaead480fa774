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
      // An assembly refusal keeps the engine's own words after the sentence.
      const detail = errorType === 'AssemblyError' ? ` ${message}` : '';
      expect(solverErrorMessage(message, errorType)).toBe(translate(key) + detail);
    }
    expect(solverErrorMessage('disk on fire', 'unknown')).toBe(translate('error.solverPrefix') + 'disk on fire');
  });

  it('uses Polish texts that differ from the English ones', () => {
    setLanguage('pl');
    expect(solverErrorMessage('x', 'ConvergenceError')).toMatch(/^Solver nie osiągnął zbieżności/);
    expect(solverErrorMessage('disk on fire')).toBe('Błąd solvera: disk on fire');
  });

  it('prefers the error class over what the message says', () => {
    expect(solverErrorMessage('No triangles generated', 'ConvergenceError')).toBe(translate('error.convergence'));
  });
});

import { describe, expect, it } from 'vitest';
import { checkGpuRequest, gpuIterationCap, gpuTolerance, verifyGpuSolution } from './gpu-system-check';
import type { LinearSystem } from '../linear-system';

/** 2x2 SPD block [[4, 1], [1, 3]] and an empty middle row. */
function goodSystem(): LinearSystem {
  return {
    values: Float64Array.from([4, 1, 1, 3]),
    colIdx: Int32Array.from([0, 2, 0, 2]),
    rowPtr: Int32Array.from([0, 2, 2, 4]),
    rhs: Float64Array.from([1, 0, 2]),
    n: 3,
  };
}

describe('checkGpuRequest', () => {
  it('accepts a well-formed system, also with no cap and no tolerance', () => {
    expect(() => checkGpuRequest('WebGPU solver', goodSystem(), 0, 1e-10)).not.toThrow();
    expect(() => checkGpuRequest('WebGPU solver', goodSystem(), undefined, undefined)).not.toThrow();
    const empty = { values: [], colIdx: [], rowPtr: [0], rhs: [], n: 0 };
    expect(() => checkGpuRequest('WebGPU solver', empty, 0, 0)).not.toThrow();
  });

  const cases: [string, (s: LinearSystem) => LinearSystem, string, number?, number?][] = [
    ['rowPtr too short', (s) => ({ ...s, rowPtr: [0, 2, 4] }), 'rowPtr has 3 entries, expected 4'],
    ['rowPtr not starting at 0', (s) => ({ ...s, rowPtr: [1, 2, 2, 4] }), 'rowPtr starts at 1'],
    ['rowPtr decreasing', (s) => ({ ...s, rowPtr: [0, 3, 2, 4] }), 'rowPtr decreases'],
    ['values shorter than rowPtr[n]', (s) => ({ ...s, values: [4, 1, 1] }), 'values has 3 entries, rowPtr ends at 4'],
    ['colIdx shorter than rowPtr[n]', (s) => ({ ...s, colIdx: [0, 2, 0] }), 'colIdx has 3 entries'],
    ['rhs shorter than n', (s) => ({ ...s, rhs: [1, 0] }), 'right-hand side has 2 entries, expected 3'],
    ['rhs longer than n', (s) => ({ ...s, rhs: [1, 0, 2, 5] }), 'right-hand side has 4 entries, expected 3'],
    ['a column index equal to n', (s) => ({ ...s, colIdx: [0, 3, 0, 2] }), 'column index 3 at entry 1'],
    ['a negative column index', (s) => ({ ...s, colIdx: [0, -1, 0, 2] }), 'column index -1 at entry 1'],
    ['n not an integer', (s) => ({ ...s, n: 2.5 }), 'number of unknowns (2.5)'],
    ['n negative', (s) => ({ ...s, n: -1 }), 'number of unknowns (-1)'],
    [
      'a matrix without entries',
      () => ({ values: [], colIdx: [], rowPtr: [0, 0], rhs: [1], n: 1 }),
      'no stored entries',
    ],
    ['a NaN matrix value', (s) => ({ ...s, values: [4, NaN, 1, 3] }), 'matrix value NaN at entry 1'],
    ['a value beyond the 32-bit range', (s) => ({ ...s, values: [4, 1, 1, 1e39] }), 'matrix value 1e+39 at entry 3'],
    ['an infinite load', (s) => ({ ...s, rhs: [1, Infinity, 2] }), 'right-hand-side value Infinity at entry 1'],
    ['a negative cap', (s) => s, 'iteration cap (-5)', -5],
    ['a fractional cap', (s) => s, 'iteration cap (10.5)', 10.5],
    ['an endless cap', (s) => s, 'iteration cap (Infinity)', Infinity],
    ['a cap above the ceiling', (s) => s, 'exceeds the limit', 1e9],
    ['a NaN tolerance', (s) => s, 'tolerance (NaN)', 0, NaN],
  ];
  it.each(cases)('refuses %s', (_name, change, text, maxIter = 0, tol = 1e-10) => {
    let message = '';
    try {
      checkGpuRequest('WebGPU solver', change(goodSystem()), maxIter, tol);
    } catch (error) {
      message = (error as Error).message;
    }
    expect(message.startsWith('WebGPU solver: invalid request: ')).toBe(true);
    expect(message).toContain(text);
  });

  it('refuses more unknowns than 65,535 workgroups hold', () => {
    const n = 16_776_961;
    const huge = {
      values: [],
      colIdx: [],
      rowPtr: { length: n + 1 },
      rhs: { length: n },
      n,
    } as unknown as LinearSystem;
    expect(() => checkGpuRequest('WebGPU solver', huge, 0, 0)).toThrow('exceed the limit of 16776960');
  });
});

describe('defaults', () => {
  it('caps at 2N + 1000 when no cap is given and keeps a given one', () => {
    expect(gpuIterationCap(0, 10)).toBe(1020);
    expect(gpuIterationCap(undefined, 10)).toBe(1020);
    expect(gpuIterationCap(3, 10)).toBe(3);
  });
  it('takes 1e-10 for a zero or missing tolerance and keeps a negative one', () => {
    expect(gpuTolerance(0)).toBe(1e-10);
    expect(gpuTolerance(undefined)).toBe(1e-10);
    expect(gpuTolerance(-1e-6)).toBe(-1e-6);
  });
});

describe('verifyGpuSolution', () => {
  const exact = [1 / 11, 0, 7 / 11];
  it('accepts a converged solution within the tolerance', () => {
    expect(() => verifyGpuSolution('WebGPU solver', goodSystem(), exact, 1e-10, true)).not.toThrow();
  });
  it('refuses a converged claim that the residual does not bear out', () => {
    expect(() => verifyGpuSolution('WebGPU solver', goodSystem(), [0.09, 0, 0.63], 1e-10, true)).toThrow(
      'WebGPU solver: solution misses the tolerance',
    );
  });
  it('refuses a non-finite value, converged or not', () => {
    for (const converged of [true, false]) {
      expect(() => verifyGpuSolution('WebGPU solver', goodSystem(), [0.09, NaN, 0.63], 1e-10, converged)).toThrow(
        'WebGPU solver returned a non-finite value at unknown 1',
      );
    }
  });
  it('accepts an unconverged iterate that made progress, refuses one that did not', () => {
    expect(() => verifyGpuSolution('WebGPU solver', goodSystem(), [0.09, 0, 0.6], 1e-10, false)).not.toThrow();
    expect(() => verifyGpuSolution('WebGPU solver', goodSystem(), [0, 0, 0], 1e-10, false)).toThrow(
      'did not reduce the residual',
    );
  });
});

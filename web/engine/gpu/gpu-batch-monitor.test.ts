import { describe, expect, it } from 'vitest';
import { GpuBatchMonitor, type BatchVerdict } from './gpu-batch-monitor';

/** Verdicts for a run of batches, each given as its residual norm ρ (squared before assessing). */
function verdicts(initialNorm: number, norms: number[]): BatchVerdict[] {
  const monitor = new GpuBatchMonitor(initialNorm);
  return norms.map((rho) => monitor.assess(rho * rho, 0, 0));
}

describe('GpuBatchMonitor', () => {
  it('ends with the precision verdict after four consecutive tenfold growths', () => {
    expect(verdicts(1, [11, 121, 1331, 14641])).toEqual(['continue', 'continue', 'continue', 'precision']);
  });

  it('resets the count when a batch does not grow tenfold', () => {
    expect(verdicts(1, [11, 121, 1331, 2000, 22000, 242000, 2662000])).toEqual([
      'continue',
      'continue',
      'continue',
      'continue',
      'continue',
      'continue',
      'continue',
    ]);
  });

  it.each([
    ['a negative squared residual', -1e-12, 0],
    ['a negative sum of hi and lo', 1e-8, -2e-8],
    ['not a number', Number.NaN, 0],
    ['an infinite residual', Number.POSITIVE_INFINITY, 0],
  ])('reports a breakdown for %s', (_case, hi, lo) => {
    expect(new GpuBatchMonitor(1).assess(hi, lo, 0)).toBe('breakdown');
  });

  it('takes a set flag as convergence before looking at the residual', () => {
    expect(new GpuBatchMonitor(1).assess(Number.NaN, 0, 1)).toBe('converged');
    expect(new GpuBatchMonitor(1).assess(0, 0, 0)).toBe('continue');
  });
});

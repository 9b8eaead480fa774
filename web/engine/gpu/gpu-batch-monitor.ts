// The tests a GPU conjugate gradient makes after each batch, on the squared
// residual norm the batch left in its scalar slot: breakdown (negative, NaN or
// infinite) and lost precision (the residual growing more than tenfold in
// more than three consecutive batches).

export type BatchVerdict = 'converged' | 'continue' | 'breakdown' | 'precision';

const GROWTH_FACTOR = 10;
const MAX_GROWTH_STRIKES = 3;

export class GpuBatchMonitor {
  private previous: number;
  private strikes = 0;

  /** `initialNorm` is √(b·b), the residual norm of the zero start. */
  constructor(initialNorm: number) {
    this.previous = initialNorm;
  }

  /** `hi` and `lo` are the double-single squared residual; `flag` the GPU's convergence flag. */
  assess(hi: number, lo: number, flag: number): BatchVerdict {
    if (flag !== 0) return 'converged';
    const squared = hi + lo;
    const rho = Math.sqrt(squared);
    if (!(squared >= 0) || !Number.isFinite(rho)) return 'breakdown';
    if (rho > GROWTH_FACTOR * this.previous) {
      this.strikes += 1;
      if (this.strikes > MAX_GROWTH_STRIKES) return 'precision';
    } else {
      this.strikes = 0;
    }
    this.previous = rho;
    return 'continue';
  }
}

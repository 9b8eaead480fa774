// The assembled sparse system as every solver road takes it, one record
// instead of five arguments restated at every call: the matrix in compressed
// rows, the right-hand side and the number of unknowns.

export interface LinearSystem {
  readonly values: ArrayLike<number>;
  readonly colIdx: ArrayLike<number>;
  readonly rowPtr: ArrayLike<number>;
  readonly rhs: ArrayLike<number>;
  readonly n: number;
}

/** The iteration cap and tolerance of a conjugate gradient; absent or 0 takes the solver's default. */
export interface CgLimits {
  readonly maxIterations?: number | undefined;
  readonly tolerance?: number | undefined;
}

/** Iterations done so far against the cap, after each batch of a GPU solve. */
export type GpuProgress = (iterationsDone: number, maxIter: number) => void;

/** A solve of the system on a graphics processor (the page's WebGPU or the host's native solver). */
export type GpuSolve = (system: LinearSystem, limits: CgLimits, onProgress: GpuProgress) => Promise<Float64Array>;

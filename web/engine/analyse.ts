// One analysis from the model to its results, whichever road it takes: the
// mesh and the assembled system, the solve, the check that the solution is a
// field, the post-processing. The worker runs it with the engine in place;
// the page's GPU road with the mesh, the assembly and the post-processing in
// the worker and the solve on the graphics processor; the self-validation
// with the engine on the page. The steps differ by road; their order, the
// progress texts and the checks between them are kept here, once.

export type AnalysisProgress = (message: string) => void;

/** The three steps of a road; `R` is what its post-processing answers (results or a reply). */
export interface AnalysisRoad<M, S, R> {
  /** The mesh of the model and the system assembled on it. */
  meshAndAssemble(progress: AnalysisProgress): Promise<{ mesh: M; system: S }>;
  /** The temperature of every node of the mesh. */
  solve(system: S, progress: AnalysisProgress): Promise<ArrayLike<number>> | ArrayLike<number>;
  postProcess(mesh: M, temperatures: Float64Array): Promise<R> | R;
}

/** A solution with a value that is not a finite number is no field: it never becomes results. */
export function finiteField(solution: ArrayLike<number>): Float64Array {
  // Read before any conversion: a solution from elsewhere may hold null, which a typed array would make 0.
  let bad = -1;
  for (let i = 0; i < solution.length && bad < 0; i++) {
    const t: unknown = solution[i];
    if (typeof t !== 'number' || !Number.isFinite(t)) bad = i;
  }
  if (bad >= 0) {
    throw new Error(
      `The solution holds a temperature that is not a finite number (node ${bad}); the system could not be solved`,
    );
  }
  return solution instanceof Float64Array ? solution : Float64Array.from(solution);
}

export interface Analysis<R> {
  results: R;
  /** The solve alone, in milliseconds of the page's clock. */
  solveTimeMs: number;
}

export async function analyse<M, S, R>(road: AnalysisRoad<M, S, R>, progress: AnalysisProgress): Promise<Analysis<R>> {
  const { mesh, system } = await road.meshAndAssemble(progress);
  const start = performance.now();
  const temperatures = finiteField(await road.solve(system, progress));
  const solveTimeMs = performance.now() - start;
  progress('Computing heat fluxes...');
  return { results: await road.postProcess(mesh, temperatures), solveTimeMs };
}

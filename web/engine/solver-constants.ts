// The solver settings the page shares with the engine and the native GPU
// solver, kept once in engine/data/solver_constants.json (the engine's build
// makes a header of it).
import solverConstants from '../../engine/data/solver_constants.json';

/**
 * The largest iteration limit a solve takes, on every road (the GPU ones
 * too): far above any run that can end in reasonable time (the default is
 * 2·N + 1000).
 */
export const MAX_ITERATION_LIMIT: number = solverConstants.maxIterationLimit;

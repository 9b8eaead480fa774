// The analysis records the editor keeps for others without reading them
// itself. Their full shapes are the engine facades' (post-processing results,
// the mesher's mesh); these aliases are where the editor takes them from.

/** A solved run's results (temperatures, fluxes, U, fRsi, mesh, psi), as computed or read from a file. */
export type { Results } from '../io/results-form';

/** The mesh shown by a mesh preview. */
export type PreviewMesh = object;

// The mesh settings the page shares with the engine, kept once in
// engine/data/mesh_constants.json (the engine's build makes a header of it).
import meshConstants from '../../engine/data/mesh_constants.json';

const EDGE_BY_LEVEL: Readonly<Record<string, number>> = meshConstants.refinementEdgeByLevel;

/** Vertex budget of every refinement. */
export const REFINEMENT_VERTEX_BUDGET: number = meshConstants.refinementVertexBudget;

/** Decimals of each coordinate in the text key that finds a node. */
export const COORDINATE_KEY_DECIMALS: number = meshConstants.coordinateKeyDecimals;

/** Maximum edge length (mm) of a refinement level; the default edge (5 mm) for any level not in the table. */
export function refinementLevelToEdge(level: number | undefined): number {
  return level !== undefined && Object.hasOwn(EDGE_BY_LEVEL, level)
    ? EDGE_BY_LEVEL[level]!
    : meshConstants.defaultRefinementEdge;
}

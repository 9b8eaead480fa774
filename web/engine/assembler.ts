// Finite-element assembly: the engine builds the conduction system of a mesh
// with its materials and boundary conditions. The matrix comes back twice, as
// the row map the direct solve reads and in compressed rows for the iterative
// and GPU solvers; each array has its own buffer, so it can be transferred.
import { unwrapEngineResult } from './errors';
import { loadedEngine } from './loaded-engine';
import { nodeCount, nodeX, nodeY, type MeshRecord } from '../model/mesh-record';
import type { CalcBoundaryCondition, CalcMaterial, CalcRegion, Point } from './worker-protocol';

/**
 * The matrix as a row map, in the order it was built: `rowOrder` lists the
 * rows that exist in the order they were first touched; the entries of
 * rowOrder[k] are cols/values[rowStart[k] .. rowStart[k + 1]), columns in the
 * order they were first touched. The direct solve reads it in this order.
 */
export interface RowMap {
  rowOrder: Int32Array;
  rowStart: Int32Array;
  cols: Int32Array;
  values: Float64Array;
}

/** Compressed sparse rows, columns ascending within each row. */
export interface CsrMatrix {
  values: Float64Array;
  colIdx: Int32Array;
  rowPtr: Int32Array;
}

export interface AssembledSystem {
  cooMap: RowMap;
  csr: CsrMatrix;
  /** Right-hand side, W/m. */
  F: Float64Array;
  /** Unknowns = mesh nodes. */
  N: number;
}

/**
 * Throws `AssemblyError` (missing material, no condition with edges, inputs
 * that break the engine's invariants), `SingularMatrixError` (a part of the
 * model that no convective or fixed-temperature edge reaches; `nodeIndex` is
 * its lowest node) or a plain error ("Node not found at (x, y)").
 */
export function assembleSystem(
  regions: readonly CalcRegion[],
  conditions: readonly CalcBoundaryCondition[],
  materials: readonly CalcMaterial[],
  mesh: MeshRecord,
): AssembledSystem {
  const result = unwrapEngineResult(
    loadedEngine().assembleSystem(regions, conditions, materials, mesh.nodeXY, mesh.triangleCorners),
  );
  return {
    cooMap: { rowOrder: result.rowOrder, rowStart: result.rowStart, cols: result.rowCols, values: result.rowValues },
    csr: { values: result.values, colIdx: result.colIdx, rowPtr: result.rowPtr },
    F: result.F,
    N: result.N,
  };
}

/**
 * The nodes lying on the segment from a to b (within 1e-4 mm of its line,
 * parameter from -1e-6 to 1.000001), ordered from a to b; equal positions keep
 * node order. Empty for a segment shorter than 1e-6 mm. The engine holds the
 * same function; this one serves the page's result checks.
 */
export function findNodesOnEdge(mesh: MeshRecord, a: Point, b: Point): number[] {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const lengthSquared = dx * dx + dy * dy;
  if (lengthSquared < 1e-12) return [];
  const maxOffsetSquared = 1e-4 * 1e-4;
  const found: { t: number; node: number }[] = [];
  for (let node = 0; node < nodeCount(mesh); node++) {
    const px = nodeX(mesh, node) - a.x;
    const py = nodeY(mesh, node) - a.y;
    const t = (px * dx + py * dy) / lengthSquared;
    if (t < -1e-6 || t > 1.000001) continue;
    const rx = px - t * dx;
    const ry = py - t * dy;
    if (rx * rx + ry * ry < maxOffsetSquared) found.push({ t: Math.min(Math.max(t, 0), 1), node });
  }
  // Array.prototype.sort is stable: equal positions keep node order.
  found.sort((l, r) => l.t - r.t);
  return found.map((entry) => entry.node);
}

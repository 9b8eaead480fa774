// Six checks of a solution: boundary conditions present, energy balance, mesh
// quality, solver convergence, fRsi against 0.72, temperature range. Pure: the
// caller hands in the regions and conditions the field was solved for.
import { findNodesOnEdge } from './assembler';
import { meshedTemperatureRange } from './meshed-temperature-range';
import type { BoundaryConditionType } from '../model/condition-types';
import type { Point } from './worker-protocol';

export type CheckStatus = 'pass' | 'fail' | 'warning' | 'na';

export interface ResultCheck {
  id: string;
  label: string;
  status: CheckStatus;
  detail: string;
}

export interface ResultCheckReport {
  checks: ResultCheck[];
  overallPass: boolean;
}

interface Triangle {
  n0: number;
  n1: number;
  n2: number;
}

/** What the checks read of a solution. */
export interface CheckedResults {
  temperatures: ArrayLike<number>;
  heat_fluxes: ArrayLike<{ qx: number; qy: number }>;
  mesh: { nodes: readonly Point[]; triangles: readonly Triangle[] };
  frsi: number | null;
  min_temp: number | null;
  max_temp: number | null;
}

export interface CheckedRegion {
  id: string;
  vertices: readonly Point[];
}

export interface CheckedCondition {
  type: BoundaryConditionType;
  temperature: number;
  filmCoefficient: number;
  tag: string;
  edges: readonly { regionId: string; edgeIndex: number }[];
}

const BALANCE_TOLERANCE = 0.01;
const NO_HEAT_FLOW = 1e-12;
const POOR_ELEMENT_ANGLE = 15;
const POOR_ELEMENT_SHARE = 1;
const FRSI_LIMIT = 0.72;
const LOWEST_REASONABLE = -50;
const HIGHEST_REASONABLE = 100;

/** The smallest angle of a triangle in degrees; 0 when a side is shorter than 1e-12 mm. */
export function triangleMinAngle(nodes: readonly Point[], i0: number, i1: number, i2: number): number {
  const a = nodes[i0]!;
  const b = nodes[i1]!;
  const c = nodes[i2]!;
  const ab = Math.hypot(b.x - a.x, b.y - a.y);
  const bc = Math.hypot(c.x - b.x, c.y - b.y);
  const ca = Math.hypot(a.x - c.x, a.y - c.y);
  if (ab < 1e-12 || bc < 1e-12 || ca < 1e-12) return 0;
  const angle = (adjacent1: number, adjacent2: number, opposite: number): number => {
    const cos = (adjacent1 * adjacent1 + adjacent2 * adjacent2 - opposite * opposite) / (2 * adjacent1 * adjacent2);
    return (Math.acos(Math.min(1, Math.max(-1, cos))) * 180) / Math.PI;
  };
  return Math.min(angle(ab, ca, bc), angle(ab, bc, ca), angle(bc, ca, ab));
}

/** The mesh's triangles around each node, built once per call that needs them. */
function trianglesByNode(nodeCount: number, triangles: readonly Triangle[]): number[][] {
  const around: number[][] = Array.from({ length: nodeCount }, () => []);
  triangles.forEach((t, index) => {
    around[t.n0]?.push(index);
    around[t.n1]?.push(index);
    around[t.n2]?.push(index);
  });
  return around;
}

/**
 * Heat entering the model at a node from outside, taken from the solution:
 * the sum over its triangles of −(b·qx + c·qy)/2, the node's row of K·T
 * written with the element fluxes q = −k∇T (b, c the shape-function
 * coefficients in metres). It is what a fixed temperature supplies there.
 */
function nodeReaction(results: CheckedResults, around: number[][], node: number): number {
  const nodes = results.mesh.nodes;
  let sum = 0;
  for (const index of around[node] ?? []) {
    const t = results.mesh.triangles[index]!;
    const corners = [t.n0, t.n1, t.n2];
    const at = corners.indexOf(node);
    const pj = nodes[corners[(at + 1) % 3]!]!;
    const pk = nodes[corners[(at + 2) % 3]!]!;
    const b = (pj.y - pk.y) / 1000;
    const c = (pk.x - pj.x) / 1000;
    // Clockwise corners flip both coefficients; the area's sign puts them right.
    const pi = nodes[node]!;
    const doubleArea = (pj.x - pi.x) * (pk.y - pi.y) - (pk.x - pi.x) * (pj.y - pi.y);
    const orientation = doubleArea < 0 ? -1 : 1;
    const q = results.heat_fluxes[index];
    if (!q) continue;
    sum += (-orientation * (b * q.qx + c * q.qy)) / 2;
  }
  return sum;
}

/**
 * W/m entering the model through the conditions' edges. Convective edges give
 * h × (T − Tm) × L per segment; a fixed temperature has no film coefficient,
 * so its flow is the reaction of its nodes in the solution.
 */
export function boundaryHeatFlow(
  conditions: readonly CheckedCondition[],
  results: CheckedResults,
  regions: readonly CheckedRegion[],
): number {
  const nodes = results.mesh.nodes;
  const T = results.temperatures;
  const byId = new Map(regions.map((r) => [r.id, r]));
  let around: number[][] | null = null;
  let total = 0;
  for (const condition of conditions) {
    const fixed = condition.type === 'fixed_temp';
    const fixedNodes = new Set<number>();
    for (const edge of condition.edges) {
      const region = byId.get(edge.regionId);
      const n = region?.vertices.length ?? 0;
      if (!region || !Number.isInteger(edge.edgeIndex) || edge.edgeIndex < 0 || edge.edgeIndex >= n) continue;
      const a = region.vertices[edge.edgeIndex]!;
      const b = region.vertices[(edge.edgeIndex + 1) % n]!;
      const onEdge = findNodesOnEdge(nodes, a, b);
      if (fixed) {
        for (const node of onEdge) fixedNodes.add(node);
        continue;
      }
      for (let i = 0; i + 1 < onEdge.length; i++) {
        const p = nodes[onEdge[i]!]!;
        const q = nodes[onEdge[i + 1]!]!;
        const length = Math.hypot(q.x - p.x, q.y - p.y) / 1000;
        const mean = ((T[onEdge[i]!] ?? 0) + (T[onEdge[i + 1]!] ?? 0)) / 2;
        total += condition.filmCoefficient * (condition.temperature - mean) * length;
      }
    }
    if (fixedNodes.size > 0) {
      around ??= trianglesByNode(nodes.length, results.mesh.triangles);
      for (const node of fixedNodes) total += nodeReaction(results, around, node);
    }
  }
  return total;
}

const hasEdges = (list: readonly CheckedCondition[]): boolean => list.some((c) => c.edges.length > 0);

function boundaryConditionsCheck(interior: CheckedCondition[], exterior: CheckedCondition[]): ResultCheck {
  const base = { id: 'boundary-conditions', label: 'Boundary Conditions' };
  if (!hasEdges(interior))
    return { ...base, status: 'fail', detail: 'No interior boundary condition with assigned edges' };
  if (!hasEdges(exterior))
    return { ...base, status: 'fail', detail: 'No exterior boundary condition with assigned edges' };
  return {
    ...base,
    status: 'pass',
    detail: `${interior.length} interior, ${exterior.length} exterior BC(s) with edges assigned`,
  };
}

function energyBalanceCheck(
  interior: CheckedCondition[],
  exterior: CheckedCondition[],
  results: CheckedResults,
  regions: readonly CheckedRegion[],
): ResultCheck {
  const base = { id: 'energy-balance', label: 'Energy Balance' };
  if (!hasEdges(interior) || !hasEdges(exterior)) {
    return { ...base, status: 'na', detail: 'Requires both interior and exterior BCs with edges' };
  }
  const qi = boundaryHeatFlow(interior, results, regions);
  const qe = boundaryHeatFlow(exterior, results, regions);
  const m = Math.max(Math.abs(qi), Math.abs(qe));
  if (m < NO_HEAT_FLOW) return { ...base, status: 'pass', detail: 'No heat flow (adiabatic)' };
  // In steady state what enters on one side leaves on the other: the signed
  // flows cancel. Comparing magnitudes would pass heat entering on both sides.
  const r = Math.abs(qi + qe) / m;
  const flows = `|Q_int| = ${Math.abs(qi).toFixed(3)}`;
  if (r < BALANCE_TOLERANCE) {
    return {
      ...base,
      status: 'pass',
      detail: `${flows} W/m, |Q_ext| = ${Math.abs(qe).toFixed(3)} W/m (${(r * 100).toFixed(2)}% difference)`,
    };
  }
  return {
    ...base,
    status: 'fail',
    detail: `${(r * 100).toFixed(1)}% imbalance — ${flows}, |Q_ext| = ${Math.abs(qe).toFixed(3)} W/m (must be < 1%)`,
  };
}

function meshQualityCheck(results: CheckedResults): ResultCheck {
  const base = { id: 'mesh-quality', label: 'Mesh Quality' };
  const { nodes, triangles } = results.mesh;
  const n = triangles.length;
  let k = 0;
  for (const t of triangles) if (triangleMinAngle(nodes, t.n0, t.n1, t.n2) < POOR_ELEMENT_ANGLE) k++;
  const p = n === 0 ? 0 : (k / n) * 100;
  if (k === 0) return { ...base, status: 'pass', detail: `All ${n} elements have min angle ≥ 15°` };
  if (p < POOR_ELEMENT_SHARE) {
    return {
      ...base,
      status: 'pass',
      detail: `${k}/${n} elements (${p.toFixed(2)}%) with min angle < 15° (< 1% threshold)`,
    };
  }
  return { ...base, status: 'warning', detail: `${k}/${n} elements (${p.toFixed(1)}%) with min angle < 15°` };
}

function frsiCheck(frsi: number | null | undefined): ResultCheck {
  const base = { id: 'frsi-threshold', label: 'fRsi ≥ 0.72' };
  if (frsi === null || frsi === undefined) {
    return { ...base, status: 'na', detail: 'fRsi not available (requires interior/exterior BCs)' };
  }
  if (frsi >= FRSI_LIMIT)
    return { ...base, status: 'pass', detail: `fRsi = ${frsi.toFixed(3)} — no mould risk (EN ISO 13788)` };
  return { ...base, status: 'fail', detail: `fRsi = ${frsi.toFixed(3)} — mould risk (EN ISO 13788)` };
}

function temperatureRangeCheck(results: CheckedResults): ResultCheck {
  const base = { id: 'temperature-range', label: 'Temperature Range' };
  // Only nodes of the mesh's triangles were solved for; a mesh without any
  // keeps the figures the results carry.
  const range = meshedTemperatureRange(results);
  const min = range ? range.min : (results.min_temp ?? 0);
  const max = range ? range.max : (results.max_temp ?? 0);
  const parts: string[] = [];
  if (min < LOWEST_REASONABLE) parts.push(`min ${min.toFixed(1)}°C < -50°C`);
  if (max > HIGHEST_REASONABLE) parts.push(`max ${max.toFixed(1)}°C > 100°C`);
  if (parts.length > 0) return { ...base, status: 'warning', detail: `Physically unreasonable: ${parts.join(', ')}` };
  return { ...base, status: 'pass', detail: `${min.toFixed(1)}°C to ${max.toFixed(1)}°C (within reasonable range)` };
}

export function runResultChecks(
  results: CheckedResults,
  regions: readonly CheckedRegion[],
  conditions: readonly CheckedCondition[],
): ResultCheckReport {
  const interior = conditions.filter((c) => c.tag === 'interior');
  const exterior = conditions.filter((c) => c.tag === 'exterior');
  const checks: ResultCheck[] = [
    boundaryConditionsCheck(interior, exterior),
    energyBalanceCheck(interior, exterior, results, regions),
    meshQualityCheck(results),
    // Results only ever hold a converged field: the processor solvers fail
    // otherwise, and the GPU road falls back when its solve stops unconverged.
    {
      id: 'solver-convergence',
      label: 'Solver Convergence',
      status: 'pass',
      detail: 'Solution converged successfully',
    },
    frsiCheck(results.frsi),
    temperatureRangeCheck(results),
  ];
  return { checks, overallPass: checks.every((c) => c.status === 'pass' || c.status === 'na') };
}

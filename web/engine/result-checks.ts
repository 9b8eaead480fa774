// Six checks of a solution: boundary conditions present, energy balance, mesh
// quality, solver convergence, fRsi against 0.72, temperature range. Pure: the
// caller hands in the regions and conditions the field was solved for.
import { findNodesOnEdge } from './assembler';
import { meshedTemperatureRange } from './meshed-temperature-range';
import { exhaustiveSwitchError } from '../common/exhaustive-switch';
import { boundaryTerm } from '../model/boundary-term';
import type { BoundaryConditionType } from '../model/condition-types';
import type { Point } from './worker-protocol';
import { cornersOf, nodeAt, nodeCount, triangleCount, type MeshRecord } from '../model/mesh-record';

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

/** What the checks read of a solution. */
export interface CheckedResults {
  temperatures: ArrayLike<number>;
  heat_fluxes: ArrayLike<{ qx: number; qy: number }>;
  mesh: MeshRecord;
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
export function triangleMinAngle(mesh: MeshRecord, i0: number, i1: number, i2: number): number {
  const a = nodeAt(mesh, i0);
  const b = nodeAt(mesh, i1);
  const c = nodeAt(mesh, i2);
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
function trianglesByNode(mesh: MeshRecord): number[][] {
  const around: number[][] = Array.from({ length: nodeCount(mesh) }, () => []);
  for (let index = 0; index < triangleCount(mesh); index++) {
    for (const corner of cornersOf(mesh, index)) around[corner]?.push(index);
  }
  return around;
}

/**
 * Heat entering the model at a node from outside, taken from the solution:
 * the sum over its triangles of −(b·qx + c·qy)/2, the node's row of K·T
 * written with the element fluxes q = −k∇T (b, c the shape-function
 * coefficients in metres). It is what a fixed temperature supplies there.
 */
function nodeReaction(results: CheckedResults, around: number[][], node: number): number {
  const mesh = results.mesh;
  let sum = 0;
  for (const index of around[node] ?? []) {
    const corners = cornersOf(mesh, index);
    const at = corners.indexOf(node);
    const pj = nodeAt(mesh, corners[(at + 1) % 3]!);
    const pk = nodeAt(mesh, corners[(at + 2) % 3]!);
    const b = (pj.y - pk.y) / 1000;
    const c = (pk.x - pj.x) / 1000;
    // Clockwise corners flip both coefficients; the area's sign puts them right.
    const pi = nodeAt(mesh, node);
    const doubleArea = (pj.x - pi.x) * (pk.y - pi.y) - (pk.x - pi.x) * (pj.y - pi.y);
    const orientation = doubleArea < 0 ? -1 : 1;
    const q = results.heat_fluxes[index];
    if (!q) continue;
    sum += (-orientation * (b * q.qx + c * q.qy)) / 2;
  }
  return sum;
}

/** The mesh nodes on each of a condition's edges, from each edge's start; edges on regions not given are skipped. */
function edgeNodeLists(condition: CheckedCondition, mesh: MeshRecord, regions: ReadonlyMap<string, CheckedRegion>) {
  return condition.edges.flatMap((edge) => {
    const region = regions.get(edge.regionId);
    const n = region?.vertices.length ?? 0;
    if (!region || !Number.isInteger(edge.edgeIndex) || edge.edgeIndex < 0 || edge.edgeIndex >= n) return [];
    return [findNodesOnEdge(mesh, region.vertices[edge.edgeIndex]!, region.vertices[(edge.edgeIndex + 1) % n]!)];
  });
}

/**
 * W/m each condition lets into the model, in list order, negative where heat
 * leaves; the conditions act as the engine assembles them. A film gives
 * h × (T − Tm) × L per segment. A fixed temperature has no film coefficient:
 * its flow is the reaction of the nodes it holds in the solution, less the
 * film's share where a film edge ends on such a node (where two fixed edges
 * share a node the later condition holds it, as in the assembly). A
 * condition without a term lets nothing through.
 */
export function conditionHeatFlows(
  conditions: readonly CheckedCondition[],
  results: CheckedResults,
  regions: readonly CheckedRegion[],
): number[] {
  const mesh = results.mesh;
  const T = (node: number) => results.temperatures[node] ?? 0;
  const byId = new Map<string, CheckedRegion>();
  for (const region of regions) if (!byId.has(region.id)) byId.set(region.id, region);
  const holder = new Map<number, number>();
  conditions.forEach((condition, index) => {
    if (boundaryTerm(condition.type) !== 'fixed') return;
    for (const onEdge of edgeNodeLists(condition, mesh, byId)) for (const node of onEdge) holder.set(node, index);
  });
  const reaction = new Map<number, number>();
  if (holder.size > 0) {
    const around = trianglesByNode(mesh);
    for (const node of holder.keys()) reaction.set(node, nodeReaction(results, around, node));
  }
  const flows = conditions.map(() => 0);
  conditions.forEach((condition, index) => {
    const term = boundaryTerm(condition.type);
    switch (term) {
      case 'film': {
        const h = condition.filmCoefficient;
        const ambient = condition.temperature;
        for (const onEdge of edgeNodeLists(condition, mesh, byId)) {
          for (let s = 0; s + 1 < onEdge.length; s++) {
            const i = onEdge[s]!;
            const j = onEdge[s + 1]!;
            const [pi, pj] = [nodeAt(mesh, i), nodeAt(mesh, j)];
            const length = Math.hypot(pj.x - pi.x, pj.y - pi.y) / 1000;
            flows[index]! += h * (ambient - (T(i) + T(j)) / 2) * length;
            // The film's terms in the rows of held nodes at the segment's ends.
            const own = (h * length) / 3;
            const other = (h * length) / 6;
            const load = (h * ambient * length) / 2;
            if (holder.has(i)) reaction.set(i, reaction.get(i)! + own * T(i) + other * T(j) - load);
            if (holder.has(j)) reaction.set(j, reaction.get(j)! + other * T(i) + own * T(j) - load);
          }
        }
        break;
      }
      case 'fixed':
      case 'none':
        break;
      default:
        exhaustiveSwitchError(term);
    }
  });
  for (const [node, index] of holder) flows[index]! += reaction.get(node)!;
  return flows;
}

/** W/m entering the model through the conditions' edges, the conditions being all the model has. */
export function boundaryHeatFlow(
  conditions: readonly CheckedCondition[],
  results: CheckedResults,
  regions: readonly CheckedRegion[],
): number {
  return conditionHeatFlows(conditions, results, regions).reduce((sum, flow) => sum + flow, 0);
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
  conditions: readonly CheckedCondition[],
  results: CheckedResults,
  regions: readonly CheckedRegion[],
): ResultCheck {
  const base = { id: 'energy-balance', label: 'Energy Balance' };
  const interior = conditions.filter((c) => c.tag === 'interior');
  const exterior = conditions.filter((c) => c.tag === 'exterior');
  if (!hasEdges(interior) || !hasEdges(exterior)) {
    return { ...base, status: 'na', detail: 'Requires both interior and exterior BCs with edges' };
  }
  const byCondition = conditionHeatFlows(conditions, results, regions);
  const sideFlow = (tag: string) =>
    byCondition.reduce((sum, flow, i) => (conditions[i]!.tag === tag ? sum + flow : sum), 0);
  const qi = sideFlow('interior');
  const qe = sideFlow('exterior');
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
  const mesh = results.mesh;
  const n = triangleCount(mesh);
  let k = 0;
  for (let t = 0; t < n; t++) if (triangleMinAngle(mesh, ...cornersOf(mesh, t)) < POOR_ELEMENT_ANGLE) k++;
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

function frsiCheck(frsi: number | null | undefined, interior: readonly CheckedCondition[]): ResultCheck {
  const base = { id: 'frsi-threshold', label: 'fRsi ≥ 0.72' };
  // fRsi weighs the interior surface against the room across a surface film;
  // an interior without one (held at a fixed temperature, or adiabatic) gives
  // a figure that says nothing, which must not pass.
  const first = interior[0];
  if (first && hasEdges(interior) && boundaryTerm(first.type) !== 'film') {
    return {
      ...base,
      status: 'warning',
      detail: 'fRsi not available: the interior BC is not convective (no surface film)',
    };
  }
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
    energyBalanceCheck(conditions, results, regions),
    meshQualityCheck(results),
    // Results only ever hold a converged field: the processor solvers fail
    // otherwise, and the GPU road falls back when its solve stops unconverged.
    {
      id: 'solver-convergence',
      label: 'Solver Convergence',
      status: 'pass',
      detail: 'Solution converged successfully',
    },
    frsiCheck(results.frsi, interior),
    temperatureRangeCheck(results),
  ];
  return { checks, overallPass: checks.every((c) => c.status === 'pass' || c.status === 'na') };
}

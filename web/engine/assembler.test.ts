import { beforeAll, describe, expect, it } from 'vitest';
import { assembleSystem, findNodesOnEdge } from './assembler';
import { loadEngineModule } from './engine-module';
import { AssemblyError, SingularMatrixError } from './errors';
import { slabModel } from './analysis-test-models';
import { sharedFixture } from './shared-fixture';
import type { CalcBoundaryCondition, CalcMaterial, CalcRegion, Point } from './worker-protocol';
import { meshFromLists } from '../model/mesh-record';

interface EdgeCase {
  what: string;
  a: [number, number];
  b: [number, number];
  nodes: [number, number][];
  expected: number[];
}

const toPoint = ([x, y]: [number, number]): Point => ({ x, y });

interface SharedModel {
  regions: CalcRegion[];
  materials: CalcMaterial[];
  conditions: CalcBoundaryCondition[];
  mesh: { nodes: Point[]; triangles: { n0: number; n1: number; n2: number; region_index: number }[] };
}
interface SharedCase {
  what: string;
  model: string;
  set?: [string, unknown][];
}
interface SharedAssemblyCases {
  models: Record<string, SharedModel>;
  systems: (SharedCase & { rowPtr: number[]; entries: [number, number, number][] })[];
  refusals: (SharedCase & {
    errorType: 'AssemblyError' | 'SingularMatrixError' | 'Error';
    message?: string;
    messageContains?: string;
    nodeIndex?: number;
  })[];
}

// {"number": "NaN"} and the like stand for the numbers JSON cannot hold.
const shared = sharedFixture<SharedAssemblyCases>('assembly_cases.json', (_key, value: unknown) =>
  value !== null && typeof value === 'object' && 'number' in value ? Number(value.number) : value,
);

/** A fresh copy of the case's model with its changes made at their JSON pointers. */
function sharedModel(c: SharedCase): SharedModel {
  const model = structuredClone(shared.models[c.model]!);
  for (const [pointer, value] of c.set ?? []) {
    const keys = pointer.split('/').slice(1);
    let target = model as unknown as Record<string, unknown>;
    for (const key of keys.slice(0, -1)) target = target[key] as Record<string, unknown>;
    target[keys.at(-1)!] = structuredClone(value);
  }
  return model;
}

describe('findNodesOnEdge', () => {
  const fixture = sharedFixture<{ cases: EdgeCase[] }>('find_nodes_on_edge.json');

  it.each(fixture.cases)('$what (the cases the engine is tested with)', (c) => {
    expect(findNodesOnEdge(meshFromLists(c.nodes.map(toPoint), []), toPoint(c.a), toPoint(c.b))).toEqual(c.expected);
  });
});

describe('assembleSystem through the engine module', () => {
  beforeAll(async () => {
    expect(await loadEngineModule()).not.toBeNull();
  });

  it('delivers the row map and the CSR form of the same matrix, each in its own buffer', () => {
    const m = slabModel();
    const s = assembleSystem(m.regions, m.conditions, m.materials, m.mesh);
    expect(s.N).toBe(45);
    expect(s.F).toBeInstanceOf(Float64Array);
    expect(s.csr.values).toBeInstanceOf(Float64Array);
    expect(s.csr.colIdx).toBeInstanceOf(Int32Array);
    expect(s.csr.rowPtr).toBeInstanceOf(Int32Array);
    expect(s.csr.rowPtr.length).toBe(46);
    const buffers = new Set([s.F, s.csr.values, s.csr.colIdx, s.csr.rowPtr].map((a) => a.buffer));
    expect(buffers.size).toBe(4);
    for (const a of [s.F, s.csr.values, s.csr.colIdx, s.csr.rowPtr]) expect(a.byteLength).toBe(a.buffer.byteLength);

    // Every CSR row holds the row map's entries, columns ascending.
    const { rowOrder, rowStart, cols, values } = s.cooMap;
    expect(rowOrder.length).toBe(45);
    for (let k = 0; k < rowOrder.length; k++) {
      const row = rowOrder[k]!;
      const fromMap = new Map<number, number>();
      for (let e = rowStart[k]!; e < rowStart[k + 1]!; e++) fromMap.set(cols[e]!, values[e]!);
      const begin = s.csr.rowPtr[row]!;
      const end = s.csr.rowPtr[row + 1]!;
      expect(end - begin).toBe(fromMap.size);
      for (let p = begin; p < end; p++) {
        if (p > begin) expect(s.csr.colIdx[p]!).toBeGreaterThan(s.csr.colIdx[p - 1]!);
        expect(s.csr.values[p]).toBe(fromMap.get(s.csr.colIdx[p]!));
      }
    }
    // F: h·T∞·L/2 per segment end on the interior edge only (the exterior is at 0 °C).
    expect(s.F[0]).toBeCloseTo((4 * 20 * 0.05) / 2, 12);
    expect(s.F[1]).toBeCloseTo(4 * 20 * 0.05, 12);
    expect(s.F[20]).toBe(0);
  });

  // The page's own checks of the records it hands to the engine.
  it.each([
    {
      what: 'an edge index that is no whole number',
      change: (m: ReturnType<typeof slabModel>) => (m.conditions[0]!.edges[0]!.edgeIndex = 0.5),
      message: 'Boundary condition "int" names the edge 0.5, which is not an edge number',
    },
    {
      what: 'an edge index far beyond any count',
      change: (m: ReturnType<typeof slabModel>) => (m.conditions[0]!.edges[0]!.edgeIndex = 1e20),
      message: 'Boundary condition "int" names the edge 100000000000000000000, which is not an edge number',
    },
  ])('refuses $what with an AssemblyError', ({ change, message }) => {
    const m = slabModel();
    change(m);
    const attempt = () => assembleSystem(m.regions, m.conditions, m.materials, m.mesh);
    expect(attempt).toThrow(AssemblyError);
    expect(attempt).toThrow(message);
  });

  it.each(shared.systems)('$what (a case the engine is tested with)', (c) => {
    const m = sharedModel(c);
    const s = assembleSystem(m.regions, m.conditions, m.materials, meshFromLists(m.mesh.nodes, m.mesh.triangles));
    expect(Array.from(s.csr.rowPtr)).toEqual(c.rowPtr);
    for (const [row, col, value] of c.entries) {
      const columns = Array.from(s.csr.colIdx.slice(s.csr.rowPtr[row], s.csr.rowPtr[row + 1]));
      expect(columns, `${row},${col}`).toContain(col);
      // Within four units of the last place, as the engine's own test allows.
      const actual = s.csr.values[s.csr.rowPtr[row]! + columns.indexOf(col)]!;
      expect(Math.abs(actual - value)).toBeLessThanOrEqual(4 * Number.EPSILON * Math.abs(value));
    }
  });

  it.each(shared.refusals)('refuses $what (a case the engine is tested with)', (c) => {
    const m = sharedModel(c);
    const kinds = { AssemblyError, SingularMatrixError, Error } as const;
    try {
      assembleSystem(m.regions, m.conditions, m.materials, meshFromLists(m.mesh.nodes, m.mesh.triangles));
      expect.unreachable();
    } catch (error) {
      expect(error).toBeInstanceOf(kinds[c.errorType]);
      expect((error as Error).name).toBe(c.errorType);
      const message = (error as Error).message;
      if (c.message !== undefined) expect(message).toBe(c.message);
      if (c.messageContains !== undefined) expect(message).toContain(c.messageContains);
      if (c.nodeIndex !== undefined) expect((error as SingularMatrixError).nodeIndex).toBe(c.nodeIndex);
    }
  });
});

import { beforeAll, describe, expect, it } from 'vitest';
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { assembleSystem, findNodesOnEdge } from './assembler';
import { loadEngineModule } from './engine-module';
import { AssemblyError, SingularMatrixError } from './errors';
import { convective, evenly, gridMesh, rectangle, slabModel } from './analysis-test-models';
import type { Point } from './worker-protocol';

interface EdgeCase {
  what: string;
  a: [number, number];
  b: [number, number];
  nodes: [number, number][];
  expected: number[];
}

const toPoint = ([x, y]: [number, number]): Point => ({ x, y });

describe('findNodesOnEdge', () => {
  const fixture = JSON.parse(
    readFileSync(resolve(__dirname, '../../tests/fixtures/find_nodes_on_edge.json'), 'utf8'),
  ) as { cases: EdgeCase[] };

  it.each(fixture.cases)('$what (the cases the engine is tested with)', (c) => {
    expect(findNodesOnEdge(c.nodes.map(toPoint), toPoint(c.a), toPoint(c.b))).toEqual(c.expected);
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

  it('keeps the zero entry between the ends of a right triangle’s hypotenuse', () => {
    const s = assembleSystem(
      [
        {
          id: 't',
          materialId: 'm',
          vertices: [
            { x: 0, y: 0 },
            { x: 1000, y: 0 },
            { x: 0, y: 1000 },
          ],
        },
      ],
      [convective('bc', 0, 10, '', [{ regionId: 't', edgeIndex: 0 }])],
      [{ id: 'm', conductivity: 2 }],
      {
        nodes: [
          { x: 0, y: 0 },
          { x: 1000, y: 0 },
          { x: 0, y: 1000 },
        ],
        triangles: [{ n0: 0, n1: 1, n2: 2, region_index: 0 }],
      },
    );
    expect(Array.from(s.csr.rowPtr)).toEqual([0, 3, 6, 9]);
    expect(Array.from(s.csr.colIdx.slice(3, 6))).toEqual([0, 1, 2]);
    expect(s.csr.values[5]).toBe(0);
  });

  it.each([
    {
      what: 'a missing material',
      change: (m: ReturnType<typeof slabModel>) => (m.regions[0]!.materialId = 'gone'),
      message: 'Region "r1" references non-existent material "gone"',
    },
    {
      what: 'no condition with edges',
      change: (m: ReturnType<typeof slabModel>) => m.conditions.forEach((c) => (c.edges = [])),
      message: 'No boundary conditions have edges assigned. Assign at least one boundary condition to an edge.',
    },
    {
      what: 'an edge index beyond the region',
      change: (m: ReturnType<typeof slabModel>) => (m.conditions[0]!.edges[0]!.edgeIndex = 4),
      message: 'Boundary condition "int" names edge 4 of region "r1", which has 4 edges',
    },
    {
      what: 'an edge index that is no whole number',
      change: (m: ReturnType<typeof slabModel>) => (m.conditions[0]!.edges[0]!.edgeIndex = 0.5),
      message: 'Boundary condition "int" names the edge 0.5, which is not an edge number',
    },
    {
      what: 'a region index beyond the region list',
      change: (m: ReturnType<typeof slabModel>) => (m.mesh.triangles[5]!.region_index = 3),
      message: 'Triangle 5 belongs to region index 3, but 1 regions were given',
    },
    {
      what: 'an edge index far beyond any count',
      change: (m: ReturnType<typeof slabModel>) => (m.conditions[0]!.edges[0]!.edgeIndex = 1e20),
      message: 'Boundary condition "int" names the edge 100000000000000000000, which is not an edge number',
    },
    {
      what: 'a film coefficient that is no number',
      change: (m: ReturnType<typeof slabModel>) => (m.conditions[1]!.filmCoefficient = Number.NaN),
      message: 'Boundary condition "ext" has the film coefficient NaN W/(m²·K)',
    },
    {
      what: 'a negative conductivity',
      change: (m: ReturnType<typeof slabModel>) => (m.materials[0]!.conductivity = -0.5),
      message: 'has the conductivity -0.5 W/(m·K); a conductivity must be a positive number of at most 100000',
    },
    {
      what: 'a boundary temperature near overflow',
      change: (m: ReturnType<typeof slabModel>) => (m.conditions[1]!.temperature = 1e308),
      message: 'Boundary condition "ext" has the temperature 1e+308 °C; a temperature must lie above absolute zero',
    },
    {
      what: 'a node coordinate that is not finite',
      change: (m: ReturnType<typeof slabModel>) => (m.mesh.nodes[3]!.x = Infinity),
      message: 'Mesh node 3 has a coordinate that is not a finite number',
    },
  ])('refuses $what with an AssemblyError', ({ change, message }) => {
    const m = slabModel();
    change(m);
    const attempt = () => assembleSystem(m.regions, m.conditions, m.materials, m.mesh);
    expect(attempt).toThrow(AssemblyError);
    expect(attempt).toThrow(message);
  });

  it('gives the lookup failure of a corner that is no node as a plain error', () => {
    const m = slabModel();
    m.regions[0]!.vertices[0] = { x: 0, y: 0.5 };
    try {
      assembleSystem(m.regions, m.conditions, m.materials, m.mesh);
      expect.unreachable();
    } catch (error) {
      expect(error).toBeInstanceOf(Error);
      expect((error as Error).name).toBe('Error');
      expect((error as Error).message).toBe('Node not found at (0, 0.5)');
    }
  });

  it('fails with SingularMatrixError when a part of the model is reached by no boundary term', () => {
    const slab = gridMesh(evenly(0, 200, 4), evenly(0, 100, 2));
    const apart = gridMesh(evenly(300, 400, 2), evenly(0, 100, 2), () => 1);
    const mesh = {
      nodes: [...slab.nodes, ...apart.nodes],
      triangles: [
        ...slab.triangles,
        ...apart.triangles.map((t) => ({ ...t, n0: t.n0 + 15, n1: t.n1 + 15, n2: t.n2 + 15 })),
      ],
    };
    const regions = [rectangle('r1', 'm', 0, 0, 200, 100), rectangle('r2', 'm', 300, 0, 400, 100)];
    const materials = [{ id: 'm', conductivity: 1 }];
    const cases = [
      {
        conditions: [{ ...convective('a', 20, 5, '', [{ regionId: 'r1', edgeIndex: 0 }]), type: 'adiabatic' }],
        node: 0,
      },
      { conditions: [convective('c', 20, 5, '', [{ regionId: 'r1', edgeIndex: 0 }])], node: 15 },
    ];
    for (const c of cases) {
      try {
        assembleSystem(regions, c.conditions, materials, mesh);
        expect.unreachable();
      } catch (error) {
        expect(error).toBeInstanceOf(SingularMatrixError);
        expect((error as SingularMatrixError).message).toBe('Matrix is singular or not positive-definite');
        expect((error as SingularMatrixError).nodeIndex).toBe(c.node);
      }
    }
  });
});

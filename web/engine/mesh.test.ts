// The page-side mesher: settings to arguments, the coordinate key and lookup,
// quality figures from the engine, and the once-per-thread loader.
import { describe, expect, it, vi } from 'vitest';
import {
  MESHING_UNAVAILABLE,
  computeMeshQuality,
  computeTriMinAngles,
  coordinateKey,
  ensureTriangleReady,
  generateMesh,
  nodeLookup,
  refinementLevelToEdge,
} from './mesh';
import { meshLists } from './analysis-test-models';
import { meshFromLists, triangleCount } from '../model/mesh-record';
import { sharedFixture } from './shared-fixture';
import type { MeshQuality } from './worker-protocol';

const rect = (x0: number, y0: number, x1: number, y1: number) => ({
  id: 'r1',
  materialId: 'm',
  vertices: [
    { x: x0, y: y0 },
    { x: x1, y: y0 },
    { x: x1, y: y1 },
    { x: x0, y: y1 },
  ],
});

describe('refinementLevelToEdge', () => {
  it.each([
    [1, 20],
    [2, 10],
    [3, 5],
    [4, 2.5],
    [5, 1],
    [0, 5],
    [6, 5],
    [2.5, 5],
    [undefined, 5],
  ])('level %s is %s mm', (level, edge) => {
    expect(refinementLevelToEdge(level)).toBe(edge);
  });
});

describe('coordinateKey', () => {
  const fixture = sharedFixture<{
    numbers: { value: number; text: string }[];
    keys: { x: number; y: number; key: string }[];
  }>('coordinate_keys.json');

  it.each(fixture.keys)('($x, $y) is $key', ({ x, y, key }) => {
    expect(coordinateKey(x, y)).toBe(key);
  });

  it.each(fixture.numbers)('writes $value as $text in both places of the key', ({ value, text }) => {
    expect(coordinateKey(value, value)).toBe(`${text},${text}`);
  });
});

describe('generateMesh', () => {
  it('finds input corners by key and nothing else', async () => {
    const mesh = await generateMesh([rect(0, 0, 400, 200)], 5);
    const getNodeIndex = nodeLookup(mesh);
    const corner = getNodeIndex(400, 200);
    expect(meshLists(mesh).nodes[corner]).toEqual({ x: 400, y: 200 });
    expect(getNodeIndex(400.000000002, 200)).toBe(corner);
    expect(() => getNodeIndex(400.000001, 200)).toThrow('Node not found at (400.000001, 200)');
    expect(() => getNodeIndex(2.5, -1)).toThrow('Node not found at (2.5, -1)');
    expect(getNodeIndex(0, 0)).toBe(meshLists(mesh).nodes.findIndex((p) => p.x === 0 && p.y === 0));
  });

  it('uses the explicit area bound when given and the edge length otherwise', async () => {
    const byEdge = meshLists(await generateMesh([rect(0, 0, 100, 100)], 20));
    const byArea = meshLists(await generateMesh([rect(0, 0, 100, 100)], 20, 0, 20, 2));
    const areas = (mesh: typeof byEdge) =>
      mesh.triangles.map((t) => {
        const a = mesh.nodes[t.n0]!,
          b = mesh.nodes[t.n1]!,
          c = mesh.nodes[t.n2]!;
        return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
      });
    expect(Math.max(...areas(byEdge))).toBeLessThanOrEqual(173.2050807568877);
    expect(Math.max(...areas(byArea))).toBeLessThanOrEqual(2);
    expect(byArea.triangles.length).toBeGreaterThan(byEdge.triangles.length * 10);
    const negative = meshLists(await generateMesh([rect(0, 0, 100, 100)], 20, 0, 20, -1));
    expect(negative.triangles).toEqual(byEdge.triangles);
  });

  it('ignores the minimum edge length', async () => {
    const a = await generateMesh([rect(0, 0, 50, 30)], 5, 0);
    const b = await generateMesh([rect(0, 0, 50, 30)], 5, 3);
    expect(b.nodeXY).toEqual(a.nodeXY);
    expect(b.triangleCorners).toEqual(a.triangleCorners);
  });

  it('passes failures of triangulate on unchanged', async () => {
    await expect(generateMesh([rect(0, 0, 1, 1), { vertices: [{ x: 0, y: 0 }] }], 5)).rejects.toThrow(
      'Region 1 has fewer than 3 vertices',
    );
  });

  it('meets 20 degrees inside the regions, as the quality figures report', async () => {
    const mesh = await generateMesh([rect(0, 0, 400, 200)], 5);
    const quality = computeMeshQuality(mesh);
    expect(quality.minAngle).toBeGreaterThanOrEqual(20);
    expect(quality.badTriangles).toBe(0);
    expect(quality.totalTriangles).toBe(triangleCount(mesh));
    expect(quality.avgAngle).toBeCloseTo(60, 9);
    const minima = computeTriMinAngles(mesh);
    expect(minima).toHaveLength(triangleCount(mesh));
    expect(Math.min(...minima)).toBe(quality.minAngle);
  });
});

describe('quality figures', () => {
  const triangle = [{ n0: 0, n1: 1, n2: 2, region_index: 0 }];
  type Figure = { value: number; within?: number };
  const fixture = sharedFixture<{
    cases: {
      what: string;
      nodes: [number, number][];
      triangles: [number, number, number][];
      quality: Partial<Record<keyof MeshQuality, Figure>>;
      triMinAngles?: Figure[];
    }[];
  }>('mesh_quality.json');
  const expectFigure = (actual: number, expected: Figure): void => {
    if (expected.within === undefined) expect(actual).toBe(expected.value);
    else expect(Math.abs(actual - expected.value)).toBeLessThanOrEqual(expected.within);
  };

  it.each(fixture.cases)('$what (the cases the engine is tested with)', async (c) => {
    await ensureTriangleReady();
    const nodes = c.nodes.map(([x, y]) => ({ x, y }));
    const triangles = c.triangles.map(([n0, n1, n2]) => ({ n0, n1, n2, region_index: 0 }));
    const quality = computeMeshQuality(meshFromLists(nodes, triangles));
    for (const [name, expected] of Object.entries(c.quality)) {
      expectFigure(quality[name as keyof MeshQuality], expected);
    }
    if (c.triMinAngles) {
      const angles = computeTriMinAngles(meshFromLists(nodes, triangles));
      expect(angles).toHaveLength(c.triMinAngles.length);
      angles.forEach((angle, i) => expectFigure(angle, c.triMinAngles![i]!));
    }
  });

  it('refuse a triangle naming a missing node', () => {
    expect(() => computeMeshQuality(meshFromLists([{ x: 0, y: 0 }], triangle))).toThrow(
      'triangles[0] names node 1 of 1',
    );
  });
});

describe('ensureTriangleReady', () => {
  it('loads once for concurrent callers and settles', async () => {
    const [a, b] = [ensureTriangleReady(), ensureTriangleReady()];
    await expect(Promise.all([a, b])).resolves.toEqual([undefined, undefined]);
  });

  it('keeps a failed load final for the thread', async () => {
    vi.resetModules();
    const fetchMock = vi.fn(() => Promise.reject(new Error('offline')));
    vi.stubGlobal('fetch', fetchMock);
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    try {
      // A fresh module graph: this loader has no bytes handed over, so it fetches.
      const fresh = await import('./mesh');
      await expect(fresh.ensureTriangleReady()).resolves.toBeUndefined();
      await expect(fresh.generateMesh([rect(0, 0, 1, 1)], 5)).rejects.toThrow(MESHING_UNAVAILABLE);
      await expect(fresh.generateMesh([rect(0, 0, 1, 1)], 5)).rejects.toThrow(MESHING_UNAVAILABLE);
      expect(fetchMock).toHaveBeenCalledTimes(1);
      const failures = warn.mock.calls.filter((call) => call[0] === 'triangulation WASM init failed:');
      expect(failures).toHaveLength(1);
      expect(String(failures[0]![1])).toContain('offline');
    } finally {
      warn.mockRestore();
      vi.unstubAllGlobals();
    }
  });
});

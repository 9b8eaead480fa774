import { describe, expect, it } from 'vitest';
import { gridMesh, evenly, meshLists } from '../engine/analysis-test-models';
import { barycentricTemperature, buildTriangleLocator, interpolateTemperature } from './triangle-locator';
import { meshFromLists, type MeshRecord } from '../model/mesh-record';

/** The walk over every triangle in mesh order that the locator must agree with. */
function walk(record: MeshRecord, temperatures: number[], p: { x: number; y: number }): number | null {
  const mesh = meshLists(record);
  for (const t of mesh.triangles) {
    const answer = barycentricTemperature(
      p,
      mesh.nodes[t.n0]!,
      mesh.nodes[t.n1]!,
      mesh.nodes[t.n2]!,
      temperatures[t.n0]!,
      temperatures[t.n1]!,
      temperatures[t.n2]!,
    );
    if (answer !== null) return answer;
  }
  return null;
}

describe('the probe lookup', () => {
  // An uneven grid, so buckets and triangles do not line up.
  const mesh = gridMesh(
    evenly(0, 30, 7).map((x, i) => x + (i % 2) * 0.7),
    evenly(-5, 12, 9),
  );
  // Not linear, so the triangle that answers matters.
  const temperatures = meshLists(mesh).nodes.map((n, i) => n.x * n.y + (i % 3));
  const field = { temperatures, mesh };
  const locator = buildTriangleLocator(field);

  it('answers as the walk in mesh order does, inside, on shared edges and corners, and outside', () => {
    const points = [];
    for (let i = 0; i <= 60; i++) for (let j = 0; j <= 45; j++) points.push({ x: -3 + i * 0.6, y: -8 + j * 0.5 });
    for (const n of meshLists(mesh).nodes) points.push(n);
    points.push({ x: 1e9, y: 0 }, { x: Number.NaN, y: 1 });
    for (const p of points) expect(locator.temperatureAt(p)).toBe(walk(mesh, temperatures, p));
  });

  it('is null without results and kept per results', () => {
    expect(interpolateTemperature(null, { x: 1, y: 1 })).toBeNull();
    expect(interpolateTemperature(field, { x: 3, y: 3 })).toBe(walk(mesh, temperatures, { x: 3, y: 3 }));
  });

  it('never answers from a degenerate triangle', () => {
    const flat = {
      temperatures: [1, 2, 3],
      mesh: meshFromLists(
        [
          { x: 0, y: 0 },
          { x: 1, y: 1 },
          { x: 2, y: 2 },
        ],
        [{ n0: 0, n1: 1, n2: 2 }],
      ),
    };
    expect(buildTriangleLocator(flat).temperatureAt({ x: 1, y: 1 })).toBeNull();
  });
});

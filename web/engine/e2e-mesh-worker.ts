// A module worker for the end-to-end tests: meshes in a worker thread with
// that thread's own module instance and answers with a summary.
import { computeMeshQuality, ensureTriangleReady, generateMesh, nodeLookup } from './mesh';
import { cornersOf, nodeAt, nodeCount, triangleCount } from '../model/mesh-record';
import { triangulate, type InputRegion } from './triangulate';
import type { Point } from '../model/project';

export interface MeshJob {
  regions: InputRegion[];
  maxEdgeLength: number;
  minAngle: number;
}

export interface MeshJobReply {
  nodes: number;
  triangles: number;
  cornersFound: boolean;
  counterClockwise: boolean;
  minAngle: number;
  badTriangles: number;
  crossingMessage: string;
}

self.onmessage = async (event: MessageEvent<MeshJob>) => {
  const job = event.data;
  await ensureTriangleReady();
  try {
    const mesh = await generateMesh(job.regions, job.maxEdgeLength, 0, job.minAngle, 0);
    const quality = computeMeshQuality(mesh);
    const nodeIndex = nodeLookup(mesh);
    let crossingMessage = '';
    try {
      triangulate(
        [job.regions[0]!, { vertices: job.regions[0]!.vertices.map((p) => ({ x: p.x + 1, y: p.y + 1 })) }],
        0,
        20,
        10,
      );
    } catch (error) {
      crossingMessage = (error as Error).message;
    }
    const reply: MeshJobReply = {
      nodes: nodeCount(mesh),
      triangles: triangleCount(mesh),
      cornersFound: job.regions.every((r) =>
        r.vertices.every((p) => {
          const node = nodeAt(mesh, nodeIndex(p.x, p.y));
          return node.x === p.x && node.y === p.y;
        }),
      ),
      counterClockwise: Array.from({ length: triangleCount(mesh) }, (_, t) => cornersOf(mesh, t)).every((corners) => {
        const [a, b, c] = corners.map((n) => nodeAt(mesh, n)) as [Point, Point, Point];
        return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0;
      }),
      minAngle: quality.minAngle,
      badTriangles: quality.badTriangles,
      crossingMessage,
    };
    self.postMessage({ ok: true, reply });
  } catch (error) {
    self.postMessage({ ok: false, message: (error as Error).message });
  }
};

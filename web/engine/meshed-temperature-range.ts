// The lowest and highest temperature of the nodes that belong to a triangle.
// Refinement can leave nodes outside every triangle (in the notch of a concave
// outline); they are never solved for and carry 0 °C, so they must not count
// in any figure taken from the node temperatures.

export interface TemperatureRange {
  min: number;
  max: number;
}

interface MeshedField {
  temperatures: ArrayLike<number>;
  mesh: { triangles: ArrayLike<{ n0: number; n1: number; n2: number }> };
}

/** null when no triangle has a finite corner temperature. */
export function meshedTemperatureRange(field: MeshedField): TemperatureRange | null {
  const { temperatures } = field;
  const triangles = field.mesh.triangles;
  let min = Infinity;
  let max = -Infinity;
  const take = (node: number): void => {
    const t = temperatures[node];
    if (t === undefined || !Number.isFinite(t)) return;
    if (t < min) min = t;
    if (t > max) max = t;
  };
  for (let i = 0; i < triangles.length; i++) {
    const tri = triangles[i]!;
    take(tri.n0);
    take(tri.n1);
    take(tri.n2);
  }
  return min <= max ? { min, max } : null;
}

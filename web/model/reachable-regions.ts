/**
 * The regions the pointer can reach: those not on a hidden layer. Nobody can
 * see a hidden layer's regions, so nothing may hit, select, drag, box or snap
 * to them. The list is kept per regions and layers value, which the pointer
 * asks for on every move.
 */
import type { Project, Region } from './project';

interface Reachable {
  layers: Project['layers'];
  regions: readonly Region[];
}

const cache = new WeakMap<readonly Region[], Reachable>();

export function reachableRegions(project: Project): readonly Region[] {
  const cached = cache.get(project.regions);
  if (cached && cached.layers === project.layers) return cached.regions;
  const hidden = new Set(project.layers.filter((l) => !l.visible).map((l) => l.id));
  const regions = hidden.size === 0 ? project.regions : project.regions.filter((r) => !hidden.has(r.layerId));
  cache.set(project.regions, { layers: project.layers, regions });
  return regions;
}

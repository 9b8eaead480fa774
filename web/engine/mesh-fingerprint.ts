// The key of the worker's one-entry mesh cache: the regions' outlines and the
// mesh parameters as one JSON text. Materials play no part, so a calculation
// that only changes a conductivity reuses the previewed mesh.
import type { CalcRegion } from './worker-protocol';

export interface FingerprintSettings {
  refinementLevel?: number | null;
  maxEdgeLength?: number | null;
  minEdgeLength?: number | null;
  minAngle?: number | null;
  maxArea?: number | null;
}

const SETTING_KEYS = ['refinementLevel', 'maxEdgeLength', 'minEdgeLength', 'minAngle', 'maxArea'] as const;

/**
 * Equal texts mean the same mesh. The object is built key by key in a fixed
 * order and a key without a value is left out, so one writer gives one text.
 */
export function meshFingerprint(regions: readonly CalcRegion[], settings: FingerprintSettings): string {
  const geo = regions.map((region) => ({ id: region.id, vertices: region.vertices.map((v) => [v.x, v.y]) }));
  const kept: Record<string, number> = {};
  for (const key of SETTING_KEYS) {
    const value = settings[key];
    if (value !== undefined && value !== null) kept[key] = value;
  }
  return JSON.stringify({ geo, settings: kept });
}

// Isotherm lines of a sheet viewport. The levels follow the main canvas's
// rule (count levels strictly inside the results' range), so a report shows
// the lines the screen showed.
import type { Results } from '../model/editor-records';
import { isothermLevels, isothermSegments, type IsothermSegment } from '../engine/isotherm-segments';

/** Narrower ranges than this (°C) draw no isotherms on a sheet. */
const MIN_RANGE = 1e-6;

/** The levels a viewport draws, from the results' own range. */
export function viewportIsothermLevels(results: Pick<Results, 'min_temp' | 'max_temp'>, count: number): number[] {
  const min = results.min_temp;
  const max = results.max_temp;
  if (min == null || max == null || !(max - min >= MIN_RANGE)) return [];
  return isothermLevels(min, max, count);
}

export function viewportIsotherms(results: Results, count: number): IsothermSegment[] {
  const levels = viewportIsothermLevels(results, count);
  if (levels.length === 0) return [];
  return isothermSegments(results.mesh, results.temperatures, levels);
}

// Overlap marks follow the geometry: after every change notification that
// came with other regions (an edit, undo, or another project), each marked
// pair is measured again and dropped once it no longer overlaps or one of its
// regions is gone. Checks find new pairs; this only keeps found ones true.
import { detectOverlaps, type Overlap } from '../../model/overlaps';
import type { Region } from '../../model/project';

interface OverlapHost {
  readonly project: { readonly regions: readonly Region[] };
  overlaps: Overlap[];
  onChange(listener: () => void): void;
}

/** The marked pairs as the regions stand now. */
export function remeasureOverlaps(marked: readonly Overlap[], regions: readonly Region[]): Overlap[] {
  const byId = new Map(regions.map((r) => [r.id, r]));
  const kept: Overlap[] = [];
  for (const pair of marked) {
    const a = byId.get(pair.regionA);
    const b = byId.get(pair.regionB);
    if (a && b) kept.push(...detectOverlaps([a, b]));
  }
  return kept;
}

export function trackOverlaps(editor: OverlapHost): void {
  let regions = editor.project.regions;
  editor.onChange(() => {
    const now = editor.project.regions;
    if (now === regions) return;
    regions = now;
    if (editor.overlaps.length > 0) editor.overlaps = remeasureOverlaps(editor.overlaps, now);
  });
}

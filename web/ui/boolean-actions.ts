/**
 * The strip's Boolean region buttons: each refuses with a message box and
 * changes nothing unless there is a selected region and another region that
 * overlaps it.
 */
import { polygonsOverlap } from '../model/polygon';
import { PolygonBooleanError } from '../model/polygon-boolean';
import type { Project, Region } from '../model/project';
import { reachableRegions } from '../model/reachable-regions';
import { translate } from '../common/translate';

export type BooleanAction = 'union' | 'subtract' | 'split';

/** What the Boolean buttons need of the editor. */
export interface BooleanActionHost {
  readonly project: Project;
  getSelectedRegion(): Region | null;
  mergeRegions(idA: string, idB: string): void;
  subtractRegions(idA: string, idB: string): void;
  splitRegions(idA: string, idB: string): void;
  unmergeRegion(id: string): void;
}

export type Alert = (message: string) => void;

const windowAlert: Alert = (message) => window.alert(message);

/**
 * The first other region, in project order, whose outline overlaps the
 * selected one's. Regions of hidden layers are no partners: nobody can see
 * what they would be merged with or cut by.
 */
export function findOverlapPartner(regions: readonly Region[], selected: Region): Region | null {
  return regions.find((r) => r.id !== selected.id && polygonsOverlap(selected.vertices, r.vertices)) ?? null;
}

export function runBooleanAction(editor: BooleanActionHost, action: BooleanAction, alert: Alert = windowAlert): void {
  const regions = editor.project.regions;
  if (regions.length < 2) return alert(translate('alert.needTwoRegions'));
  const selected = editor.getSelectedRegion();
  if (!selected) return alert(translate('alert.selectRegionFirst'));
  const partner = findOverlapPartner(reachableRegions(editor.project), selected);
  if (!partner) return alert(translate('alert.noOverlap'));
  try {
    if (action === 'union') editor.mergeRegions(selected.id, partner.id);
    else if (action === 'subtract') editor.subtractRegions(selected.id, partner.id);
    else editor.splitRegions(selected.id, partner.id);
  } catch (error) {
    // A refused operation (a self-crossing outline, a hole it cannot make)
    // changed nothing: the user is told why, as for the refusals above.
    if (error instanceof PolygonBooleanError) return alert(error.message);
    throw error;
  }
}

export function runUnmerge(editor: BooleanActionHost, alert: Alert = windowAlert): void {
  const selected = editor.getSelectedRegion();
  if (!selected) return alert(translate('alert.selectMergedRegion'));
  if (!selected.isMerged || !selected.children || selected.children.length === 0) {
    return alert(translate('alert.notMergeResult'));
  }
  editor.unmergeRegion(selected.id);
}

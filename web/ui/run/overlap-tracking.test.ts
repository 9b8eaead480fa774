import { describe, expect, it } from 'vitest';
import { Editor } from '../../model/editor';
import { detectOverlaps } from '../../model/overlaps';
import { createDefaultProject, type Project, type Region } from '../../model/project';
import { rect } from '../../model/test-shapes';
import { trackOverlaps } from './overlap-tracking';

const square = (id: string, x: number): Region => ({
  id,
  name: id,
  materialId: 'm',
  layerId: 'layer-1',
  vertices: rect(x, 0, 10, 10),
});

const withRegions = (regions: Region[]): Project => ({ ...createDefaultProject(), regions });

describe('overlap marks', () => {
  it('follow an edit that separates the pair, and another project', () => {
    const editor = new Editor({ project: withRegions([square('a', 0), square('b', 5), square('c', 7)]) });
    trackOverlaps(editor);
    editor.overlaps = detectOverlaps(editor.project.regions);
    expect(editor.overlaps.map((o) => `${o.regionA}${o.regionB}`)).toEqual(['ab', 'ac', 'bc']);

    editor.updateProject((draft) => {
      for (const v of draft.regions[0]!.vertices) v.x -= 20;
    });
    editor.notifyChange();
    expect(editor.overlaps.map((o) => `${o.regionA}${o.regionB}`)).toEqual(['bc']);
    expect(editor.overlaps[0]!.overlapArea).toBeCloseTo(80, 9);

    editor.replaceProject(withRegions([square('b', 0)]));
    editor.notifyChange();
    expect(editor.overlaps).toEqual([]);
  });
});

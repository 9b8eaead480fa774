// Whatever a run of edits leaves behind, the file written from it reopens and
// writes the same text again.
import { describe, expect, it, vi } from 'vitest';
import { Editor } from '../model/editor';
import { nextBcId } from '../model/ids';
import { rect } from '../model/test-shapes';
import { projectSaveText, readProjectText } from './project-file';

/** A small deterministic generator, so a failing sequence can be replayed. */
function random(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state * 1664525 + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
}

type Step = (editor: Editor, pick: () => number) => void;

const anyRegion = (editor: Editor, pick: () => number): string | undefined => {
  const regions = editor.project.regions;
  return regions[Math.floor(pick() * regions.length)]?.id;
};

const steps: Step[] = [
  (e, pick) =>
    void e.addRegion(rect(Math.round(pick() * 200), Math.round(pick() * 200), 20 + Math.round(pick() * 80), 30)),
  (e, pick) => {
    const id = anyRegion(e, pick);
    if (id) e.deleteRegion(id);
  },
  (e, pick) => {
    const id = anyRegion(e, pick);
    if (!id) return;
    e.moveRegion(id, pick() * 10, -pick() * 10);
    e.commitMove();
  },
  (e, pick) => {
    const a = anyRegion(e, pick);
    const b = anyRegion(e, pick);
    if (a && b && a !== b) [e.mergeRegions, e.subtractRegions, e.splitRegions][Math.floor(pick() * 3)]!.call(e, a, b);
  },
  (e, pick) => {
    const id = anyRegion(e, pick);
    if (id) e.unmergeRegion(id);
  },
  (e, pick) => {
    const region = e.project.regions[Math.floor(pick() * e.project.regions.length)];
    if (!region) return;
    const edgeIndex = Math.floor(pick() * region.vertices.length);
    e.updateProject((draft) => {
      draft.boundaryConditions.push({
        id: nextBcId(),
        name: 'edge',
        type: 'convective',
        temperature: 20,
        filmCoefficient: 7.69,
        emissivity: 0.9,
        tag: pick() < 0.5 ? 'interior' : 'exterior',
        edges: [{ regionId: region.id, edgeIndex }],
      });
    });
    e.notifyChange();
  },
  // Input that is no number never reaches the project.
  (e, pick) => {
    expect(() =>
      e.addRegion([
        { x: NaN, y: 0 },
        { x: 1, y: Infinity },
        { x: 2, y: 2 },
      ]),
    ).toThrow(/finite/);
    const id = anyRegion(e, pick);
    if (id) {
      e.moveRegion(id, NaN, 1);
      e.commitMove();
    }
  },
  (e) => e.undo(),
  (e) => e.redo(),
];

describe('a saved project reopens as it was written', () => {
  it.each([1, 2, 3, 4, 5, 6, 7, 8])('random edit sequence %i: save, reopen, save again gives the same text', (seed) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const pick = random(seed);
    const editor = new Editor();
    for (let i = 0; i < 60; i++) {
      try {
        steps[Math.floor(pick() * steps.length)]!(editor, pick);
      } catch (error) {
        // A Boolean operation may refuse two outlines; that leaves the project as it was.
        if (!(error instanceof Error) || /finite/.test(error.message)) throw error;
      }
    }
    const text = projectSaveText(editor.project);
    const reopened = readProjectText(text);
    expect(projectSaveText(reopened.project)).toBe(text);
    // Every edge reference the edits left names an edge that exists.
    for (const bc of editor.project.boundaryConditions) {
      for (const edge of bc.edges) {
        const region = editor.project.regions.find((r) => r.id === edge.regionId);
        expect(region, `${bc.id} → ${edge.regionId}`).toBeDefined();
        expect(edge.edgeIndex).toBeLessThan(region!.vertices.length);
      }
    }
    expect(warn).not.toHaveBeenCalled();
    warn.mockRestore();
  });
});

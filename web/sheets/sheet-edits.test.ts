import { describe, expect, it } from 'vitest';
import { Editor } from '../model/editor';
import { createDefaultProject } from '../model/project';
import type { Annotation } from '../model/sheet-model';
import { GestureStep } from './gesture-step';
import { elementStart, findSheet, moveElementsRecipe, onViewport, shiftedCopy } from './sheet-edits';
import { testViewport } from './test-sheets';

const viewport = testViewport({ x: 10, y: 10 });
const dimension: Annotation = { id: 'ann_1', type: 'dimension', x: 20, y: 100, data: { x2: 80, y2: 100, offset: 5 } };
const arrow: Annotation = { id: 'ann_2', type: 'arrow', x: 5, y: 5, data: { x2: 40, y2: 50, label: 'a' } };

function editorWithSheet(): { editor: Editor; sheetId: string } {
  const project = createDefaultProject();
  const sheet = project.sheets[0]!;
  sheet.viewports = [viewport];
  sheet.annotations = [dimension, arrow];
  return { editor: new Editor({ project }), sheetId: sheet.id };
}

describe('moving and pasting sheet elements', () => {
  it('moves a dimension and an arrow whole, both ends, never stretching them', () => {
    const { editor, sheetId } = editorWithSheet();
    const starts = [dimension, arrow, viewport].map(elementStart);
    editor.updateProject(moveElementsRecipe(sheetId, starts, 7, -3));
    const sheet = findSheet(editor.project, sheetId)!;
    expect(
      sheet.annotations.map((a) => [a.x, a.y, 'x2' in a.data ? a.data.x2 : 0, 'y2' in a.data ? a.data.y2 : 0]),
    ).toEqual([
      [27, 97, 87, 97],
      [12, 2, 47, 47],
    ]);
    expect([sheet.viewports[0]!.x, sheet.viewports[0]!.y]).toEqual([17, 7]);
  });

  it('pastes a copy under a new id with both ends shifted, leaving the original as it was', () => {
    const copy = shiftedCopy(dimension, 'ann_9', 10, 10);
    expect(copy).toEqual({ id: 'ann_9', type: 'dimension', x: 30, y: 110, data: { x2: 90, y2: 110, offset: 5 } });
    expect(dimension.data).toEqual({ x2: 80, y2: 100, offset: 5 });
  });
});

describe('one gesture, one undo step', () => {
  it('records a drag of many moves as one step that undo and redo take back and forth whole', () => {
    const { editor, sheetId } = editorWithSheet();
    const gesture = new GestureStep(editor);
    const starts = [elementStart(viewport)];
    for (let i = 1; i <= 80; i++) gesture.apply(moveElementsRecipe(sheetId, starts, i, i / 2));
    expect(editor.undoRedo.undoStack).toHaveLength(0);
    expect(gesture.commit()).toBe(true);
    expect(editor.undoRedo.undoStack).toHaveLength(1);
    const moved = () => findSheet(editor.project, sheetId)!.viewports[0]!;
    expect([moved().x, moved().y]).toEqual([90, 50]);
    editor.undo();
    expect([moved().x, moved().y]).toEqual([10, 10]);
    editor.redo();
    expect([moved().x, moved().y]).toEqual([90, 50]);
  });

  it('records nothing when the project was replaced under the gesture, nor for a click without a move', () => {
    const { editor, sheetId } = editorWithSheet();
    const gesture = new GestureStep(editor);
    expect(gesture.commit()).toBe(false);
    gesture.apply(onViewport(sheetId, 'vp_1', (vp) => void (vp.width = 30)));
    editor.replaceProject(createDefaultProject());
    expect(gesture.commit()).toBe(false);
    expect(editor.undoRedo.undoStack).toHaveLength(0);
  });
});

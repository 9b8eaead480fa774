import { describe, expect, it, vi } from 'vitest';
import { Editor } from '../model/editor';
import { createDefaultProject } from '../model/project';
import { sampleResults } from '../model/sample-results';
import { Viewport } from '../model/viewport';
import { SheetRenderer } from './sheet-renderer';
import { testSheet } from './test-sheets';

/** A 2D context that accepts every call and counts the texts written. */
function permissiveContext(): { ctx: CanvasRenderingContext2D; texts: string[] } {
  const texts: string[] = [];
  const state: Record<string | symbol, unknown> = {};
  const ctx = new Proxy(state, {
    get: (target, name) => {
      if (name === 'fillText') return (text: string) => texts.push(text);
      if (name === 'measureText') return (text: string) => ({ width: 6 * text.length });
      if (name in target) return target[name];
      return () => undefined;
    },
    set: (target, name, value) => {
      target[name] = value;
      return true;
    },
  });
  return { ctx: ctx as unknown as CanvasRenderingContext2D, texts };
}

describe('sheet renderer', () => {
  it('leaves out an element a file gave no fields and draws the rest, reporting it once', () => {
    const sheet = testSheet({
      id: 's',
      annotations: [
        { id: 'broken', type: 'text', x: 0, y: 0 } as never,
        { id: 'table', type: 'table', x: 10, y: 10, data: { tableType: 'results' } },
      ],
      titleBlock: { company: 'Łódź', project: '1.0', author: '', date: '', scale: '1:1', drawingNumber: '' },
    });
    const editor = new Editor({ project: { ...createDefaultProject(), sheets: [sheet] } });
    editor.results = sampleResults();
    const camera = new Viewport();
    camera.resize(800, 600);
    const renderer = new SheetRenderer();
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const { ctx, texts } = permissiveContext();
    renderer.render(ctx, 800, 600, sheet, camera, editor, null);
    renderer.render(ctx, 800, 600, sheet, camera, editor, null);
    expect(errors).toHaveBeenCalledTimes(1);
    errors.mockRestore();
    expect(texts).toContain('U-factor');
    expect(texts).toContain('Łódź');
    // The table's drawn box is what a press finds, in sheet mm from its anchor.
    expect(renderer.drawnBox('s', 'table')).toMatchObject({ x: 10, y: 10 });
  });
});

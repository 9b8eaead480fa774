// @vitest-environment happy-dom
import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { Project } from '../../model/project';
import type { PolygonTool } from './polygon-tool';
import type { RectangleTool } from './rectangle-tool';
import { at, click, drag, toolEditor } from './tool-test-kit';

let editor: ReturnType<typeof toolEditor>;

beforeEach(() => {
  document.body.replaceChildren();
  editor = toolEditor();
  editor.updateProject((draft: Project) => {
    draft.grid.snap = false;
  });
});

const lastRegion = () => editor.project.regions[editor.project.regions.length - 1];

function typeInto(field: HTMLInputElement, value: string): void {
  field.value = value;
  field.dispatchEvent(new Event('input'));
}

function pressKey(field: HTMLElement, key: string): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  field.dispatchEvent(event);
  return event;
}

describe('ToolManager', () => {
  it('starts with the select tool and tells its listeners of each real change only', () => {
    const changed = vi.fn();
    editor.toolManager.onChange(changed);
    expect(editor.toolManager.active.name).toBe('select');
    editor.toolManager.setTool('select');
    editor.toolManager.setTool('no-such-tool');
    expect(changed).not.toHaveBeenCalled();
    editor.toolManager.setTool('polygon');
    expect(editor.toolManager.active.name).toBe('polygon');
    expect(changed).toHaveBeenCalledTimes(1);
  });

  it('resets a half-drawn polygon when the tab leaves the drawing tabs, not between them', () => {
    editor.toolManager.setTool('polygon');
    const polygon = editor.toolManager.active as PolygonTool;
    click(editor, 0, 0);
    editor.activeTab = 'mesh';
    expect(polygon.vertices).toHaveLength(1);
    editor.activeTab = 'boundary';
    expect(polygon.vertices).toHaveLength(0);
  });

  it('lets the select tool take presses on the boundary tab and gives the chosen tool back after it', () => {
    const changed = vi.fn();
    editor.toolManager.setTool('rectangle');
    editor.toolManager.onChange(changed);
    editor.activeTab = 'boundary';
    expect(editor.toolManager.active.name).toBe('select');
    click(editor, 10, 10);
    expect(document.querySelector('.dimension-input-overlay')).toBeNull();
    // A drawing tool chosen there waits for the drawing tabs.
    editor.toolManager.setTool('polygon');
    expect(editor.toolManager.active.name).toBe('select');
    editor.activeTab = 'geometry';
    expect(editor.toolManager.active.name).toBe('polygon');
    expect(changed).toHaveBeenCalledTimes(3);
  });
});

describe('PolygonTool', () => {
  let polygon: PolygonTool;

  beforeEach(() => {
    editor.toolManager.setTool('polygon');
    polygon = editor.toolManager.active as PolygonTool;
  });

  it('adds a vertex at the first one after two, and closes there after three', () => {
    click(editor, 0, 0);
    click(editor, 100, 0);
    click(editor, 0, 1);
    expect(polygon.vertices).toHaveLength(3);
    expect(editor.project.regions).toHaveLength(0);
    click(editor, 1, 0);
    expect(editor.project.regions).toHaveLength(1);
    expect(lastRegion()!.vertices).toEqual([
      { x: 0, y: 0 },
      { x: 100, y: 0 },
      { x: 0, y: 1 },
    ]);
    expect(polygon.vertices).toEqual([]);
  });

  it('finishes with Enter from three vertices, takes back the last with Backspace, drops all with Escape', () => {
    click(editor, 0, 0);
    click(editor, 50, 0);
    editor.toolManager.dispatchKeyDown('Enter');
    expect(editor.project.regions).toHaveLength(0);
    click(editor, 50, 50);
    click(editor, 0, 50);
    editor.toolManager.dispatchKeyDown('Backspace');
    expect(polygon.getLastVertex()).toEqual({ x: 50, y: 50 });
    editor.toolManager.dispatchKeyDown('Enter');
    expect(lastRegion()!.vertices).toHaveLength(3);
    click(editor, 200, 200);
    editor.toolManager.dispatchKeyDown('Escape');
    expect(polygon.getLastVertex()).toBeNull();
  });

  it('snaps to the perpendicular foot from its last vertex', () => {
    editor.addRegion([
      { x: 100, y: -50 },
      { x: 100, y: 150 },
      { x: 300, y: 150 },
    ]);
    click(editor, 0, 0);
    expect(at(editor, 101, 4).snappedPos).toEqual({ x: 100, y: 0 });
  });

  it('is discarded by choosing another tool', () => {
    click(editor, 0, 0);
    editor.toolManager.setTool('select');
    expect(polygon.vertices).toEqual([]);
  });
});

describe('RectangleTool', () => {
  let rectangle: RectangleTool;
  const field = (id: string) => document.getElementById(id) as HTMLInputElement;

  beforeEach(() => {
    editor.toolManager.setTool('rectangle');
    rectangle = editor.toolManager.active as RectangleTool;
  });

  it('adds the same corners, counter-clockwise, whichever way it is dragged', () => {
    drag(editor, [
      [100, 0],
      [0, 50],
    ]);
    drag(editor, [
      [0, 50],
      [100, 0],
    ]);
    const [a, b] = editor.project.regions;
    const corners = [
      { x: 0, y: 0 },
      { x: 100, y: 0 },
      { x: 100, y: 50 },
      { x: 0, y: 50 },
    ];
    expect(a!.vertices).toEqual(corners);
    expect(b!.vertices).toEqual(corners);
    expect(document.querySelector('.dimension-input-overlay')).toBeNull();
  });

  it('keeps the entry open after a drag too thin in one direction', () => {
    drag(editor, [
      [0, 0],
      [30, 0.05],
    ]);
    expect(editor.project.regions).toHaveLength(0);
    expect(field('dim-w')).not.toBeNull();
  });

  it('takes typed sizes from the press point right and up; Enter does nothing until both are positive', () => {
    click(editor, 10, 20);
    expect(document.activeElement).toBe(field('dim-w'));
    typeInto(field('dim-w'), '100');
    const refused = pressKey(field('dim-w'), 'Enter');
    expect(refused.defaultPrevented).toBe(true);
    typeInto(field('dim-h'), '-5');
    pressKey(field('dim-h'), 'Enter');
    expect(editor.project.regions).toHaveLength(0);
    typeInto(field('dim-h'), '50');
    expect(rectangle.inputSize).toEqual({ w: 100, h: 50 });
    pressKey(field('dim-h'), 'Enter');
    expect(lastRegion()!.vertices).toEqual([
      { x: 10, y: 20 },
      { x: 110, y: 20 },
      { x: 110, y: 70 },
      { x: 10, y: 70 },
    ]);
    expect(field('dim-w')).toBeNull();
    expect(rectangle.startPos).toBeNull();
  });

  it('opens the entry 16 px right of and below the press; Escape there cancels', () => {
    click(editor, 0, 0);
    const entry = document.querySelector('.dimension-input-overlay') as HTMLElement;
    expect([entry.style.left, entry.style.top]).toEqual(['416px', '316px']);
    expect([...entry.children].map((c) => c.textContent || c.id)).toEqual(['W', 'dim-w', '×', 'H', 'dim-h']);
    pressKey(field('dim-w'), 'Escape');
    expect(document.querySelector('.dimension-input-overlay')).toBeNull();
    expect(rectangle.startPos).toBeNull();
  });

  it('a new press starts over with one new entry', () => {
    click(editor, 0, 0);
    click(editor, 50, 50);
    expect(document.querySelectorAll('.dimension-input-overlay')).toHaveLength(1);
    expect(rectangle.startPos).toEqual({ x: 50, y: 50 });
  });
});

describe('the size label of a shape in progress', () => {
  /** The texts the tool writes onto a canvas that records them. */
  function labelsOf(render: (ctx: CanvasRenderingContext2D) => void): string[] {
    const texts: string[] = [];
    const ctx = new Proxy(
      {},
      {
        get: (_target, key) =>
          key === 'fillText' ? (text: string) => texts.push(text) : typeof key === 'string' ? () => {} : undefined,
        set: () => true,
      },
    ) as CanvasRenderingContext2D;
    render(ctx);
    return texts;
  }

  it('names the display unit, never the unit word of an imported file (the model holds mm)', () => {
    editor.updateProject((draft: Project) => {
      draft.units = 'inches';
    });
    editor.toolManager.setTool('rectangle');
    const tool = editor.toolManager.active as RectangleTool;
    tool.onMouseDown(at(editor, 0, 0), 0);
    tool.onMouseMove(at(editor, 25.4, 50.8));
    expect(labelsOf((ctx) => tool.render(ctx))).toEqual(['25.4 x 50.8 mm']);
    editor.unitsDisplay = 'm';
    expect(labelsOf((ctx) => tool.render(ctx))).toEqual(['0.0254 x 0.0508 m']);
  });
});

/**
 * The tools of the main canvas and which one is active. The input routing
 * hands every pointer and key event to the active tool through it; the frame
 * draws the active tool's overlay through it; the tool strip chooses tools
 * and follows the choice through its change callbacks.
 */
import type { Editor } from '../../model/editor';
import type { CanvasTool, EditorToolManager, ToolContext } from '../../model/editor-seams';
import { KEY_TABS } from '../input/key-tabs';
import { PolygonTool } from './polygon-tool';
import { RectangleTool } from './rectangle-tool';
import { SelectTool } from './select-tool';

export type { CanvasTool as Tool, ToolContext };

export type ToolId = 'select' | 'polygon' | 'rectangle';

export class ToolManager implements EditorToolManager {
  readonly tools: ReadonlyMap<string, CanvasTool>;
  private activeTool: CanvasTool;
  private readonly changeCallbacks: (() => void)[] = [];

  constructor(editor: Editor) {
    const tools: CanvasTool[] = [new SelectTool(editor), new PolygonTool(editor), new RectangleTool(editor)];
    this.tools = new Map(tools.map((tool) => [tool.name, tool]));
    this.activeTool = tools[0]!;
  }

  get active(): CanvasTool {
    return this.activeTool;
  }

  setTool(id: string): void {
    const next = this.tools.get(id);
    if (!next || next === this.activeTool) return;
    this.activeTool.reset();
    this.activeTool = next;
    for (const callback of this.changeCallbacks) callback();
  }

  onChange(callback: () => void): void {
    this.changeCallbacks.push(callback);
  }

  dispatchMouseDown(context: ToolContext, button: number): void {
    this.activeTool.onMouseDown(context, button);
  }

  dispatchMouseMove(context: ToolContext): void {
    this.activeTool.onMouseMove(context);
  }

  dispatchMouseUp(context: ToolContext, button: number): void {
    this.activeTool.onMouseUp(context, button);
  }

  dispatchKeyDown(key: string): void {
    this.activeTool.onKeyDown(key);
  }

  render(ctx: CanvasRenderingContext2D): void {
    this.activeTool.render(ctx);
  }

  /**
   * Off the drawing tabs no key reaches the tool, so a drawing left half-way
   * could be neither finished with Enter nor cancelled with Escape there.
   */
  tabChanged(tab: string): void {
    if (!KEY_TABS.has(tab)) this.activeTool.reset();
  }
}

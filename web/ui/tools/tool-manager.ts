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

/**
 * The tab whose panel asks for clicks on edges: there a press assigns the
 * edge under it, whichever tool was chosen for drawing, or the panel's
 * "Click edges on the canvas to assign" would lead nowhere.
 */
const EDGE_TAB = 'boundary';

export class ToolManager implements EditorToolManager {
  readonly tools: ReadonlyMap<string, CanvasTool>;
  private readonly selectTool: CanvasTool;
  /** The tool the user chose; it acts on every tab but the edge tab and comes back when that is left. */
  private chosenTool: CanvasTool;
  private currentTab = '';
  private readonly changeCallbacks: (() => void)[] = [];

  constructor(editor: Editor) {
    const tools: CanvasTool[] = [new SelectTool(editor), new PolygonTool(editor), new RectangleTool(editor)];
    this.tools = new Map(tools.map((tool) => [tool.name, tool]));
    this.selectTool = tools[0]!;
    this.chosenTool = this.selectTool;
  }

  /** The tool that takes the pointer and the keys on the current tab. */
  get active(): CanvasTool {
    return this.currentTab === EDGE_TAB ? this.selectTool : this.chosenTool;
  }

  setTool(id: string): void {
    const next = this.tools.get(id);
    if (!next || next === this.chosenTool) return;
    this.chosenTool.reset();
    this.chosenTool = next;
    this.notify();
  }

  private notify(): void {
    for (const callback of this.changeCallbacks) callback();
  }

  onChange(callback: () => void): void {
    this.changeCallbacks.push(callback);
  }

  dispatchMouseDown(context: ToolContext, button: number): void {
    this.active.onMouseDown(context, button);
  }

  dispatchMouseMove(context: ToolContext): void {
    this.active.onMouseMove(context);
  }

  dispatchMouseUp(context: ToolContext, button: number): void {
    this.active.onMouseUp(context, button);
  }

  dispatchKeyDown(key: string): void {
    this.active.onKeyDown(key);
  }

  render(ctx: CanvasRenderingContext2D): void {
    this.active.render(ctx);
  }

  /**
   * Off the drawing tabs no key reaches the tool, so a drawing left half-way
   * could be neither finished with Enter nor cancelled with Escape there.
   * Entering or leaving the edge tab changes the acting tool, which the
   * tool strip follows.
   */
  tabChanged(tab: string): void {
    const before = this.active;
    this.currentTab = tab;
    if (!KEY_TABS.has(tab)) this.chosenTool.reset();
    if (this.active === before) return;
    before.reset();
    this.notify();
  }
}

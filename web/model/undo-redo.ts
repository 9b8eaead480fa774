// The undo history: pairs of forward and inverse patch lists, 50 at most.
import { applyProjectPatches, type ProjectPatch } from './immutable';

export interface UndoEntry {
  patches: ProjectPatch[];
  inversePatches: ProjectPatch[];
}

export class UndoRedo {
  readonly maxSize = 50;
  /** Oldest first. */
  undoStack: UndoEntry[] = [];
  /** Most recently undone last. */
  redoStack: UndoEntry[] = [];

  pushPatches(patches: ProjectPatch[], inversePatches: ProjectPatch[]): void {
    this.undoStack.push({ patches, inversePatches });
    if (this.undoStack.length > this.maxSize) this.undoStack.shift();
    this.redoStack = [];
  }

  /** The value before the newest step, or undefined when there is none. */
  undo<T>(current: T): T | undefined {
    const entry = this.undoStack.pop();
    if (!entry) return undefined;
    this.redoStack.push(entry);
    return applyProjectPatches(current, entry.inversePatches);
  }

  redo<T>(current: T): T | undefined {
    const entry = this.redoStack.pop();
    if (!entry) return undefined;
    this.undoStack.push(entry);
    return applyProjectPatches(current, entry.patches);
  }

  canUndo(): boolean {
    return this.undoStack.length > 0;
  }

  canRedo(): boolean {
    return this.redoStack.length > 0;
  }

  clear(): void {
    this.undoStack = [];
    this.redoStack = [];
  }
}

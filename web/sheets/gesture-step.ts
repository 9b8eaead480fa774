// One pointer gesture (a drag, a resize, a content pan) as one undo step: the
// moves change the project unrecorded, and the end of the gesture records the
// whole of it at once, so a single drag cannot flood the 50-step history.
import { produceChange, type ProjectPatch, type Recipe } from '../model/immutable';
import type { Project } from '../model/project';
import type { SheetEditor } from './sheet-host';

type PatchPath = ProjectPatch['path'];

function pathKey(path: PatchPath): string {
  return JSON.stringify(path);
}

/**
 * A drag replaces the same few numbers on every move; the step keeps only the
 * final values forward and the values before the gesture backward (the
 * inverse list runs newest first, so its last entry per path is the oldest). Anything
 * else (an added or removed entry) keeps every patch in order.
 */
function compact(forward: ProjectPatch[], inverse: ProjectPatch[]): [ProjectPatch[], ProjectPatch[]] {
  if (!forward.every((p) => p.op === 'replace') || !inverse.every((p) => p.op === 'replace')) {
    return [forward, inverse];
  }
  return [lastPerPath(forward), lastPerPath(inverse)];
}

function lastPerPath(patches: readonly ProjectPatch[]): ProjectPatch[] {
  const last = new Map<string, ProjectPatch>();
  for (const p of patches) last.set(pathKey(p.path), p);
  return [...last.values()];
}

export class GestureStep {
  private forward: ProjectPatch[] = [];
  private inverse: ProjectPatch[] = [];
  private produced: Project | null = null;

  constructor(private readonly editor: SheetEditor) {}

  /** Applies one move of the gesture without recording it. */
  apply(recipe: Recipe<Project>): void {
    // Anything that replaced the project meanwhile (an undo, an open) makes
    // the gathered patches meaningless against it: start afresh from there.
    if (this.produced !== null && this.editor.project !== this.produced) this.discard();
    const { next, patches, inversePatches } = produceChange(this.editor.project, recipe);
    if (patches.length === 0) return;
    this.editor.setProjectUnrecorded(next);
    this.produced = next;
    this.forward.push(...patches);
    // The newest move is undone first: its inverse goes in front.
    this.inverse.unshift(...inversePatches);
  }

  /** Records everything the gesture changed as one undo step; true when it changed anything. */
  commit(): boolean {
    const intact = this.produced !== null && this.editor.project === this.produced;
    const [forward, inverse] = compact(this.forward, this.inverse);
    this.discard();
    if (!intact || forward.length === 0) return false;
    this.editor.undoRedo.pushPatches(forward, inverse);
    return true;
  }

  discard(): void {
    this.forward = [];
    this.inverse = [];
    this.produced = null;
  }
}

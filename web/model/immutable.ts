// The one place the immutable-update facility is set up: patches on, every
// produced value frozen deeply.
import {
  applyPatches,
  enablePatches,
  freeze,
  produce,
  produceWithPatches,
  setAutoFreeze,
  type Draft,
  type Patch,
} from 'immer';

enablePatches();
setAutoFreeze(true);

/** One path-addressed change: operation, path of keys and list indices from the root, value. */
export type ProjectPatch = Patch;

/** A change recipe: it modifies the working copy it is given and returns nothing. */
export type Recipe<T> = (draft: Draft<T>) => void;

export interface PatchedChange<T> {
  next: T;
  patches: ProjectPatch[];
  inversePatches: ProjectPatch[];
}

export function produceChange<T>(base: T, recipe: Recipe<T>): PatchedChange<T> {
  // Whatever the recipe returns is ignored: a returned value would otherwise
  // replace the whole project.
  const [next, patches, inversePatches] = produceWithPatches(base, (draft: Draft<T>) => {
    recipe(draft);
  });
  return { next: next as T, patches, inversePatches };
}

/** A change that records nothing. */
export function producePlain<T>(base: T, recipe: Recipe<T>): T {
  return produce(base, (draft: Draft<T>) => {
    recipe(draft);
  }) as T;
}

export function applyProjectPatches<T>(base: T, patches: readonly ProjectPatch[]): T {
  return applyPatches(base as object, patches) as T;
}

export function deepFreeze<T>(value: T): T {
  return freeze(value, true);
}

export type { Draft };

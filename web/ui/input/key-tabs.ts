// The tabs on which the canvas keys act, and those on which undo and redo do.

/** Tabs where the editor's keyboard shortcuts act and keys reach the tools. */
export const KEY_TABS: ReadonlySet<string> = new Set(['geometry', 'calculate', 'mesh']);

/**
 * Tabs whose panels edit the model, so undo and redo must reach them too;
 * the sheets tab handles its own keys.
 */
export const UNDO_TABS: ReadonlySet<string> = new Set([
  'geometry',
  'materials',
  'boundary',
  'mesh',
  'calculate',
  'results',
]);

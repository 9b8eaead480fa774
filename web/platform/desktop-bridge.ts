// Typed access to the desktop host's bridge. The host injects its bridge
// object into the page before any page script runs; in a plain browser the
// object is absent and every caller takes its browser road instead.

/** The name of the global object the desktop host installs. */
export const DESKTOP_BRIDGE_GLOBAL = '__KORVEL_DESKTOP__';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface OpenDialogOptions {
  title?: string;
  multiple?: false;
  filters?: DialogFilter[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

/** JSON-shaped argument record of a native command. */
export type CommandArgs = Record<string, unknown>;

/**
 * Every operation answers a promise. A rejection carries the host's error
 * text as a plain string, never an Error object, so callers can show it as is.
 */
export interface DesktopBridge {
  /** Runs one of the host's own commands (check_gpu, solve_gpu, convert_dwg_to_dxf). */
  invoke<T = unknown>(name: string, args?: CommandArgs): Promise<T>;
  /** Native open dialog: the picked path, or null when cancelled. */
  open(options: OpenDialogOptions): Promise<string | null>;
  /** Native save dialog: the chosen path, or null when cancelled. */
  save(options: SaveDialogOptions): Promise<string | null>;
  /** The whole file as UTF-8 text (a leading byte-order mark dropped, bad bytes replaced). */
  readTextFile(path: string): Promise<string>;
  /** Writes the text as UTF-8 without a byte-order mark, replacing the file. */
  writeTextFile(path: string, text: string): Promise<void>;
  /** Writes the bytes, replacing the file. */
  writeFile(path: string, bytes: Uint8Array): Promise<void>;
  /** Native message box; resolves as soon as the box is shown, not when it closes. */
  message(text: string): Promise<void>;
  /** Native OK/Cancel confirmation: true for OK. */
  confirm(text: string): Promise<boolean>;
}

function isBridge(value: unknown): value is DesktopBridge {
  if (typeof value !== 'object' || value === null) return false;
  const candidate = value as Record<string, unknown>;
  return ['invoke', 'open', 'save', 'readTextFile', 'writeTextFile', 'writeFile', 'message', 'confirm'].every(
    (name) => typeof candidate[name] === 'function',
  );
}

/** The host's bridge when the page runs in the desktop program, else null. */
export function getDesktopBridge(): DesktopBridge | null {
  const value: unknown = (globalThis as Record<string, unknown>)[DESKTOP_BRIDGE_GLOBAL];
  return isBridge(value) ? value : null;
}

/** True when the page runs inside the desktop program. */
export function isDesktop(): boolean {
  return getDesktopBridge() !== null;
}

/** The text of a bridge rejection (a plain string), whatever shape it arrived in. */
export function bridgeErrorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

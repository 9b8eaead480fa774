// The two roads of every file command: the desktop program's native dialogs
// and scoped file service, or a browser's file input and download. The road
// is chosen at each call. These functions only move text and bytes; what is
// read or written is decided by the flows that call them.
import { bridgeErrorText, getDesktopBridge, type DialogFilter } from '../platform/desktop-bridge';

export const NO_FILE_SELECTED = 'No file selected';

export interface OpenedTextFile {
  /** The file's name without its folders. */
  file: string;
  text: string;
}

export function isDesktopShell(): boolean {
  return getDesktopBridge() !== null;
}

/** A cancelled dialog or chooser: callers stay silent for it. */
export function isCancel(error: unknown): boolean {
  const text = bridgeErrorText(error);
  return text.includes(NO_FILE_SELECTED) || text.includes('cancelled');
}

/** The part of a path after its last "/" or "\". */
export function baseName(path: string): string {
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return cut >= 0 ? path.slice(cut + 1) : path;
}

/** The host's rejections are plain strings; an Error carries them onward. */
function asError(error: unknown): Error {
  return error instanceof Error ? error : new Error(bridgeErrorText(error));
}

/**
 * Lets the user pick one file through a file input. Rejects with "No file
 * selected" when the chooser is closed without a pick.
 */
function chooseBrowserFile(accept: string): Promise<File> {
  return new Promise<File>((resolve, reject) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.hidden = true;
    const done = (): void => input.remove();
    input.addEventListener('change', () => {
      const file = input.files?.[0];
      done();
      if (file) resolve(file);
      else reject(new Error(NO_FILE_SELECTED));
    });
    input.addEventListener('cancel', () => {
      done();
      reject(new Error(NO_FILE_SELECTED));
    });
    document.body.append(input);
    input.click();
  });
}

/** Opens one text file chosen by the user: the desktop's open dialog, or a file input. */
export async function openTextFile(title: string, accept: string, filters: DialogFilter[]): Promise<OpenedTextFile> {
  const bridge = getDesktopBridge();
  if (bridge) {
    let path: string | null;
    try {
      path = await bridge.open({ title, multiple: false, filters });
    } catch (error) {
      throw asError(error);
    }
    if (!path) throw new Error(NO_FILE_SELECTED);
    try {
      return { file: baseName(path), text: await bridge.readTextFile(path) };
    } catch (error) {
      throw asError(error);
    }
  }
  const file = await chooseBrowserFile(accept);
  return { file: file.name, text: await file.text() };
}

/**
 * Lets the browser download the data under the name. The object address is
 * revoked a little later, not at once: a browser may still be reading it
 * when the click returns, and a revoked address ends the download.
 */
export function downloadBlob(data: Blob, fileName: string): void {
  const url = URL.createObjectURL(data);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10_000);
}

/** A browser download's file name, or the desktop's whole path. */
export interface WrittenFile {
  road: 'desktop' | 'browser';
  name: string;
}

export interface SaveRequest {
  title: string;
  defaultName: string;
  filter: DialogFilter;
}

/**
 * Writes text or bytes where the user says: the desktop's save dialog and
 * file service, or a browser download under the default name. Resolves with
 * where it went, or null when the user cancelled the dialog; rejects with the
 * reason when the write failed.
 */
export async function writeUserFile(
  request: SaveRequest,
  data: string | Uint8Array | Blob,
  mediaType: string,
): Promise<WrittenFile | null> {
  const bridge = getDesktopBridge();
  if (!bridge) {
    const blob = data instanceof Blob ? data : new Blob([data as BlobPart], { type: mediaType });
    downloadBlob(blob, request.defaultName);
    return { road: 'browser', name: request.defaultName };
  }
  let path: string | null;
  try {
    path = await bridge.save({ title: request.title, defaultPath: request.defaultName, filters: [request.filter] });
  } catch (error) {
    throw asError(error);
  }
  if (!path) return null;
  try {
    if (typeof data === 'string') await bridge.writeTextFile(path, data);
    else if (data instanceof Uint8Array) await bridge.writeFile(path, data);
    else await bridge.writeFile(path, new Uint8Array(await data.arrayBuffer()));
  } catch (error) {
    throw asError(error);
  }
  return { road: 'desktop', name: path };
}

/** The bytes of a "data:" address in base64, as a PNG data address is. */
export function dataUrlBytes(dataUrl: string): Uint8Array {
  const comma = dataUrl.indexOf(',');
  if (!dataUrl.startsWith('data:') || comma < 0 || !dataUrl.slice(0, comma).endsWith(';base64'))
    throw new Error('the image could not be encoded');
  const binary = atob(dataUrl.slice(comma + 1));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

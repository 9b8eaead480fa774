// Why a DXF text was refused, as a translation key and the values for its
// placeholders, so that a refusal made in the reading worker (which has no
// language of its own) is shown in the page's language.
import { translate } from '../common/translate';

export const DXF_FAULT_KEYS = [
  'dxf.empty',
  'dxf.tooLarge',
  'dxf.badGroupCode',
  'dxf.truncated',
  'dxf.tooManyPoints',
  'dxf.timedOut',
  'dxf.readerStopped',
] as const;

export type DxfFaultKey = (typeof DXF_FAULT_KEYS)[number];

const FAULT_KEYS: ReadonlySet<string> = new Set(DXF_FAULT_KEYS);

export function isDxfFaultKey(value: unknown): value is DxfFaultKey {
  return typeof value === 'string' && FAULT_KEYS.has(value);
}

/** A file that cannot be read as a DXF drawing; the message says what is wrong with it. */
export class DxfError extends Error {
  constructor(
    readonly key: DxfFaultKey,
    readonly params: readonly string[] = [],
  ) {
    // One pass, so that a quoted line holding "{1}" is shown as it stands.
    super(translate(key).replace(/\{(\d+)\}/g, (slot, i: string) => params[Number(i)] ?? slot));
    this.name = 'DxfError';
  }
}

/** At most `limit` characters of a line for a message, control characters as blanks. */
export function quoteLine(line: string, limit = 40): string {
  // eslint-disable-next-line no-control-regex
  const plain = line.replace(/[\u0000-\u001F\u007F]/g, ' ');
  return plain.length > limit ? `${plain.slice(0, limit)}…` : plain;
}

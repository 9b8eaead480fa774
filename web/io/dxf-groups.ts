// The group pairs of an ASCII DXF text: a line holding the group code (a
// whole number), then a line holding its value. Lines end with CR LF, CR or
// LF. Every call of `next` consumes two lines or ends the text, so a walk
// over the groups ends after at most half as many steps as the text has lines.
import { DxfError, quoteLine } from './dxf-error';

export interface DxfGroup {
  code: number;
  /** The value line as it stands; the reader trims what it compares. */
  value: string;
  /** The number of the code line, counted from 1. */
  line: number;
}

const NON_BLANK = /\S/g;

const isDigit = (c: number): boolean => c >= 48 && c <= 57;
const isBlank = (c: number): boolean => c === 32 || c === 9;

/** The end of the run of digits in `text` from `i`. */
function digitsEnd(text: string, i: number, end: number): number {
  while (i < end && isDigit(text.charCodeAt(i))) i++;
  return i;
}

/** `text` without the blanks around it, as [start, end) indices. */
function unpadded(text: string): [number, number] {
  let start = 0;
  let end = text.length;
  while (start < end && isBlank(text.charCodeAt(start))) start++;
  while (end > start && isBlank(text.charCodeAt(end - 1))) end--;
  return [start, end];
}

/**
 * A value line as a number: a plain decimal with an optional sign, point and
 * exponent, blanks around it allowed; NaN for anything else (hexadecimal,
 * "Infinity", an empty line). Overflow gives ±Infinity.
 */
export function decimalValue(value: string): number {
  const [start, end] = unpadded(value);
  let i = start;
  const sign = value.charCodeAt(i);
  if (sign === 43 || sign === 45) i++;
  const whole = digitsEnd(value, i, end);
  let digits = whole - i;
  i = whole;
  if (i < end && value.charCodeAt(i) === 46) {
    const fraction = digitsEnd(value, i + 1, end);
    digits += fraction - i - 1;
    i = fraction;
  }
  if (digits === 0) return Number.NaN;
  const e = value.charCodeAt(i);
  if (i < end && (e === 101 || e === 69)) {
    i++;
    const exponentSign = value.charCodeAt(i);
    if (exponentSign === 43 || exponentSign === 45) i++;
    const exponent = digitsEnd(value, i, end);
    if (exponent === i) return Number.NaN;
    i = exponent;
  }
  if (i !== end) return Number.NaN;
  return Number(start === 0 && end === value.length ? value : value.slice(start, end));
}

/** A value line as a whole number (blanks around it allowed), or NaN. */
export function wholeValue(value: string): number {
  const [start, end] = unpadded(value);
  const sign = value.charCodeAt(start);
  const first = sign === 43 || sign === 45 ? start + 1 : start;
  if (first === end || digitsEnd(value, first, end) !== end) return Number.NaN;
  return Number(value.slice(start, end));
}

export class DxfGroupScanner {
  private readonly text: string;
  private position = 0;
  private lineCount = 0;
  /** Handed out by `next` and filled again by the next call, so that a long walk makes no garbage. */
  private readonly group: DxfGroup = { code: 0, value: '', line: 0 };

  constructor(text: string) {
    // One line end from here on; a byte-order mark is no part of the first group code.
    this.text = text.includes('\r') ? text.replace(/\r\n?/g, '\n') : text;
    if (this.text.startsWith('\uFEFF')) this.position = 1;
  }

  /** Lines read so far. */
  get linesRead(): number {
    return this.lineCount;
  }

  /** Past the last line: what follows the text's last line end is no line. */
  private atEnd(): boolean {
    return this.position >= this.text.length;
  }

  private readLine(): string {
    const found = this.text.indexOf('\n', this.position);
    const end = found < 0 ? this.text.length : found;
    const line = this.text.slice(this.position, end);
    this.position = found < 0 ? end : end + 1;
    this.lineCount++;
    return line;
  }

  private textFollows(): boolean {
    NON_BLANK.lastIndex = this.position;
    return NON_BLANK.test(this.text);
  }

  /**
   * The next group, or null once the text has ended (blank lines at its very
   * end included). The record returned is valid until the next call.
   */
  next(): DxfGroup | null {
    if (this.atEnd()) return null;
    const codeLine = this.readLine();
    const code = wholeValue(codeLine);
    if (Number.isNaN(code)) {
      if (codeLine.trim() === '' && !this.textFollows()) {
        this.position = this.text.length;
        this.lineCount--;
        return null;
      }
      throw new DxfError('dxf.badGroupCode', [String(this.lineCount), quoteLine(codeLine)]);
    }
    const line = this.lineCount;
    if (this.atEnd()) throw new DxfError('dxf.truncated', [String(line)]);
    this.group.code = code;
    this.group.value = this.readLine();
    this.group.line = line;
    return this.group;
  }
}

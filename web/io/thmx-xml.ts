// A small non-validating XML reader for THERM model files. It builds the
// element tree the THMX reader walks and refuses text that is not well-formed
// XML with a message naming the fault and its line, so a damaged file can
// never pass for an empty model. It runs alike in the page, in workers and in
// Node, where there is no DOMParser.

export interface XmlElement {
  /** The tag name as written, prefix included. */
  readonly name: string;
  /** The name without its namespace prefix. */
  readonly localName: string;
  readonly attributes: ReadonlyMap<string, string>;
  readonly children: XmlElement[];
  readonly parent: XmlElement | null;
  /** The element's own character data (not its descendants'), entities resolved. */
  text: string;
}

export class XmlSyntaxError extends Error {
  constructor(
    detail: string,
    readonly line: number,
  ) {
    super(`${detail} (line ${line})`);
    this.name = 'XmlSyntaxError';
  }
}

/** Nesting beyond this is no model file; it would only make walking the tree expensive. */
export const MAX_XML_DEPTH = 256;

const NAME = /[A-Za-z_:][-A-Za-z0-9_:.\u00B7\u00C0-\uFFFF]*/y;
const SPACE = /[ \t\r\n]*/y;
const ATTRIBUTE_VALUE = /"([^"<]*)"|'([^'<]*)'/y;
const PREDEFINED: Readonly<Record<string, string>> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

class Scanner {
  pos = 0;
  constructor(readonly text: string) {}

  lineAt(pos: number): number {
    let line = 1;
    for (let i = this.text.indexOf('\n'); i !== -1 && i < pos; i = this.text.indexOf('\n', i + 1)) line++;
    return line;
  }

  fail(detail: string, pos = this.pos): never {
    throw new XmlSyntaxError(detail, this.lineAt(pos));
  }

  startsWith(token: string): boolean {
    return this.text.startsWith(token, this.pos);
  }

  skipSpace(): void {
    SPACE.lastIndex = this.pos;
    SPACE.exec(this.text);
    this.pos = SPACE.lastIndex;
  }

  name(what: string): string {
    NAME.lastIndex = this.pos;
    const match = NAME.exec(this.text);
    if (!match) this.fail(`expected ${what}`);
    this.pos = NAME.lastIndex;
    return match[0];
  }

  /** Moves past `end`, which must come before the text ends. */
  skipPast(end: string, what: string): number {
    const at = this.text.indexOf(end, this.pos);
    if (at === -1) this.fail(`${what} is not closed`);
    this.pos = at + end.length;
    return at;
  }
}

function decodeEntities(raw: string, scanner: Scanner, at: number): string {
  if (!raw.includes('&')) return raw;
  return raw.replace(/&([^;&\s]*);?/g, (whole, body: string) => {
    if (!whole.endsWith(';')) scanner.fail('an "&" that starts no entity reference', at);
    if (body.startsWith('#')) {
      const code = body.startsWith('#x') ? Number.parseInt(body.slice(2), 16) : Number.parseInt(body.slice(1), 10);
      const digits = body.startsWith('#x') ? /^#x[0-9A-Fa-f]+$/ : /^#[0-9]+$/;
      if (!digits.test(body) || !isXmlChar(code)) scanner.fail(`the character reference "${whole}" is not allowed`, at);
      return String.fromCodePoint(code);
    }
    const value = Object.hasOwn(PREDEFINED, body) ? PREDEFINED[body] : undefined;
    if (value === undefined) scanner.fail(`the entity "${whole}" is not defined`, at);
    return value;
  });
}

function isXmlChar(code: number): boolean {
  return (
    code === 0x9 ||
    code === 0xa ||
    code === 0xd ||
    (code >= 0x20 && code <= 0xd7ff) ||
    (code >= 0xe000 && code <= 0xfffd) ||
    (code >= 0x10000 && code <= 0x10ffff)
  );
}

// eslint-disable-next-line no-control-regex
const FORBIDDEN_CHAR = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]/;

function localNameOf(name: string): string {
  const colon = name.indexOf(':');
  return colon === -1 ? name : name.slice(colon + 1);
}

function readAttributes(scanner: Scanner): Map<string, string> {
  const attributes = new Map<string, string>();
  for (;;) {
    const before = scanner.pos;
    scanner.skipSpace();
    if (scanner.startsWith('>') || scanner.startsWith('/>')) return attributes;
    if (scanner.pos === before) scanner.fail('expected a blank between attributes');
    const name = scanner.name('an attribute name');
    scanner.skipSpace();
    if (!scanner.startsWith('=')) scanner.fail(`the attribute "${name}" has no value`);
    scanner.pos++;
    scanner.skipSpace();
    ATTRIBUTE_VALUE.lastIndex = scanner.pos;
    const match = ATTRIBUTE_VALUE.exec(scanner.text);
    if (!match) scanner.fail(`the value of the attribute "${name}" is not quoted`);
    const at = scanner.pos;
    scanner.pos = ATTRIBUTE_VALUE.lastIndex;
    if (attributes.has(name)) scanner.fail(`the attribute "${name}" is given twice`, at);
    // Literal line ends and tabs in a value read as blanks, as any XML reader
    // gives them; written as character references they stay what they are.
    const value = decodeEntities((match[1] ?? match[2] ?? '').replace(/[\t\r\n]/g, ' '), scanner, at);
    attributes.set(name, value);
  }
}

/** Parses a whole document; throws `XmlSyntaxError` unless it is well-formed. */
export function parseXml(text: string): XmlElement {
  const scanner: Scanner = new Scanner(text.charCodeAt(0) === 0xfeff ? text.slice(1) : text);
  const forbidden = FORBIDDEN_CHAR.exec(scanner.text);
  if (forbidden) scanner.fail('the text holds a control character that XML does not allow', forbidden.index);

  let root: XmlElement | null = null;
  const open: XmlElement[] = [];
  const source = scanner.text;

  while (scanner.pos < source.length) {
    const current = open.at(-1);
    const lt = source.indexOf('<', scanner.pos);
    const chunkEnd = lt === -1 ? source.length : lt;
    if (chunkEnd > scanner.pos) {
      const chunk = source.slice(scanner.pos, chunkEnd);
      if (current) current.text += decodeEntities(chunk, scanner, scanner.pos);
      else if (chunk.trim() !== '') scanner.fail(root ? 'text after the root element' : 'text before the root element');
      scanner.pos = chunkEnd;
      if (lt === -1) break;
    }

    if (scanner.startsWith('<!--')) {
      scanner.pos += 4;
      scanner.skipPast('-->', 'a comment');
    } else if (scanner.startsWith('<![CDATA[')) {
      if (!current) scanner.fail('character data outside the root element');
      const start = scanner.pos + 9;
      scanner.pos = start;
      const end = scanner.skipPast(']]>', 'a CDATA section');
      current.text += source.slice(start, end);
    } else if (scanner.startsWith('<?')) {
      scanner.pos += 2;
      scanner.skipPast('?>', 'a processing instruction');
    } else if (scanner.startsWith('<!DOCTYPE')) {
      if (root || open.length) scanner.fail('a document type declaration after the root element started');
      skipDoctype(scanner);
    } else if (scanner.startsWith('</')) {
      const at = scanner.pos;
      scanner.pos += 2;
      const name = scanner.name('an element name');
      scanner.skipSpace();
      if (!scanner.startsWith('>')) scanner.fail(`the closing tag of "${name}" is not closed`);
      scanner.pos++;
      const element = open.pop();
      if (!element) scanner.fail(`the closing tag "${name}" closes nothing`, at);
      if (element.name !== name) scanner.fail(`"${element.name}" is closed by "${name}"`, at);
    } else {
      const at = scanner.pos;
      scanner.pos++;
      const name = scanner.name('an element name');
      const attributes = readAttributes(scanner);
      const selfClosing = scanner.startsWith('/>');
      scanner.pos += selfClosing ? 2 : 1;
      if (!current && root) scanner.fail('a second root element', at);
      const element: XmlElement = {
        name,
        localName: localNameOf(name),
        attributes,
        children: [],
        parent: current ?? null,
        text: '',
      };
      if (current) current.children.push(element);
      else root = element;
      if (!selfClosing) {
        if (open.length >= MAX_XML_DEPTH) scanner.fail(`elements nested deeper than ${MAX_XML_DEPTH} levels`, at);
        open.push(element);
      }
    }
  }

  const unclosed = open.at(-1);
  if (unclosed) scanner.fail(`the element "${unclosed.name}" is not closed: the text ends early`, source.length);
  if (!root) scanner.fail('no root element', source.length);
  return root;
}

function skipDoctype(scanner: Scanner): void {
  // An internal subset may hold ">" inside brackets; entities declared there
  // are not expanded (a model file has no need of them).
  let depth = 0;
  for (let i = scanner.pos; i < scanner.text.length; i++) {
    const ch = scanner.text[i];
    if (ch === '[') depth++;
    else if (ch === ']') depth--;
    else if (ch === '>' && depth <= 0) {
      scanner.pos = i + 1;
      return;
    }
  }
  scanner.fail('the document type declaration is not closed');
}

/** Every element below `root` (not `root` itself) in document order. */
export function* descendants(root: XmlElement): Generator<XmlElement> {
  const stack: XmlElement[] = [...root.children].reverse();
  for (let element = stack.pop(); element; element = stack.pop()) {
    yield element;
    for (let i = element.children.length - 1; i >= 0; i--) stack.push(element.children[i] as XmlElement);
  }
}

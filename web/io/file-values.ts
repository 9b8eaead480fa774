// Checks for values taken out of a project file. A file is outside input: every
// value that reaches the model must have the type the model declares, numbers
// the program computes with must be finite, and member names that would reach
// an object's prototype machinery are never copied.

export const INVALID = 'Invalid project file: ';

/** Thrown for a file that cannot be read; the message names what is wrong. */
export class ProjectFileError extends Error {
  constructor(detail: string) {
    super(INVALID + detail);
    this.name = 'ProjectFileError';
  }
}

export type JsonObject = { readonly [key: string]: unknown };

export function isObject(value: unknown): value is JsonObject {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Names that must never become keys of the program's own objects. */
export function isPrototypeKey(key: string): boolean {
  return key === '__proto__' || key === 'constructor' || key === 'prototype';
}

/** A member "exists" when its key is there, whatever its value. */
export function has(object: JsonObject, key: string): boolean {
  return Object.prototype.hasOwnProperty.call(object, key);
}

/** A member is "set" when it exists and is not null. */
export function isSet(object: JsonObject, key: string): boolean {
  return has(object, key) && object[key] !== null && object[key] !== undefined;
}

export function own(object: JsonObject, key: string): unknown {
  return has(object, key) ? object[key] : undefined;
}

export function finiteNumber(value: unknown, where: string): number {
  if (typeof value !== 'number' || !Number.isFinite(value))
    throw new ProjectFileError(`${where} must be a finite number`);
  return value;
}

export function text(value: unknown, where: string): string {
  if (typeof value !== 'string') throw new ProjectFileError(`${where} must be text`);
  return value;
}

export function flag(value: unknown, where: string): boolean {
  if (typeof value !== 'boolean') throw new ProjectFileError(`${where} must be true or false`);
  return value;
}

export function list(value: unknown, where: string): readonly unknown[] {
  if (!Array.isArray(value)) throw new ProjectFileError(`${where} must be an array`);
  return value;
}

export function object(value: unknown, where: string): JsonObject {
  if (!isObject(value)) throw new ProjectFileError(`${where} must be an object`);
  return value;
}

/** An id: text that can safely serve as a key wherever records are looked up by id. */
export function id(value: unknown, where: string): string {
  if (typeof value !== 'string') throw new ProjectFileError(`${where} must be text`);
  if (isPrototypeKey(value)) throw new ProjectFileError(`${where} "${value}" is not allowed as an id`);
  return value;
}

/** A point written as [x, y]. */
export function pair(value: unknown, where: string): { x: number; y: number } {
  if (!Array.isArray(value) || value.length < 2) throw new ProjectFileError(`${where} must be an [x, y] pair`);
  return { x: finiteNumber(value[0], where), y: finiteNumber(value[1], where) };
}

/**
 * A deep copy of a JSON value without prototype keys. Used for the records the
 * program takes as they are (sheets, viewports, title blocks).
 */
export function cleanCopy(value: unknown): unknown {
  if (Array.isArray(value)) return value.map(cleanCopy);
  if (!isObject(value)) return value;
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value)) {
    if (!isPrototypeKey(key)) out[key] = cleanCopy(value[key]);
  }
  return out;
}

/** Quotes a file's id for a message, whatever its type. */
export function quoted(value: unknown): string {
  return typeof value === 'string' ? `"${value}"` : String(value);
}

#!/usr/bin/env node
// The page's union of boundary-condition types, made from the list the engine
// is built from (engine/data/condition_types.json). `node
// scripts/generate-condition-types.mjs` writes web/model/condition-types.ts
// when it differs; the page's tests check that the written file is current.
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const CONDITION_TYPES_DATA = resolve(root, 'engine/data/condition_types.json');
export const CONDITION_TYPES_MODULE = resolve(root, 'web/model/condition-types.ts');

/** The text of the TypeScript module for the parsed data file. */
export function conditionTypesModule(data) {
  const words = data.types.map((type) => {
    if (typeof type.word !== 'string' || !/^[a-z][a-z0-9_]*$/.test(type.word))
      throw new Error(`condition type words are lower-case names: ${JSON.stringify(type.word)}`);
    return type.word;
  });
  if (words.length === 0) throw new Error('the list of condition types is empty');
  return `// Made by scripts/generate-condition-types.mjs from engine/data/condition_types.json; edit that file.

/** The boundary-condition types, as the project stores them and the engine takes them. */
export const BOUNDARY_CONDITION_TYPES = [${words.map((word) => `'${word}'`).join(', ')}] as const;

/**
 * Switches over it end in \`default: exhaustiveSwitchError(type)\`, so that a
 * type added to the data fails to compile wherever it is not handled.
 */
export type BoundaryConditionType = (typeof BOUNDARY_CONDITION_TYPES)[number];

/** The type a stored word names; undefined for a word that names none. */
export function conditionTypeFromWord(word: string): BoundaryConditionType | undefined {
  return (BOUNDARY_CONDITION_TYPES as readonly string[]).includes(word) ? (word as BoundaryConditionType) : undefined;
}
`;
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const text = conditionTypesModule(JSON.parse(readFileSync(CONDITION_TYPES_DATA, 'utf8')));
  let current = '';
  try {
    current = readFileSync(CONDITION_TYPES_MODULE, 'utf8');
  } catch {
    // not written yet
  }
  if (current !== text) writeFileSync(CONDITION_TYPES_MODULE, text);
}

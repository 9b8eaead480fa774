// A Korv JSON file as text: reading it whole (project, results, group results)
// and writing it in the saved or the autosave form.
import type { Project } from '../model/project';
import { INVALID } from './file-values';
import { parseProject } from './project-reader';
import { projectFileText, serializeProject } from './project-writer';
import { parseGroupResults, parseResults, type Results } from './results-form';

export interface LoadedProject {
  project: Project;
  results: Results | null;
  groupResults: Map<string, Results> | null;
}

/** Parses the text as JSON, with a message that says what kind of file it is not. */
export function parseProjectJson(text: string): unknown {
  // Editors on some systems start UTF-8 text with a byte-order mark; it is no part of the JSON.
  const body = text.startsWith('\uFEFF') ? text.slice(1) : text;
  if (body.trim() === '') throw new Error(INVALID + 'the file is empty');
  try {
    return JSON.parse(body) as unknown;
  } catch (error) {
    if (error instanceof RangeError) throw new Error(`${INVALID}it nests lists and records too deeply to be read`);
    const detail = error instanceof Error ? error.message : String(error);
    throw new Error(`${INVALID}not valid JSON (${detail})`);
  }
}

/** Reads everything a project file holds; throws, having changed nothing, when it cannot be read. */
export function readProjectText(text: string): LoadedProject {
  const value = parseProjectJson(text);
  return { project: parseProject(value), results: parseResults(value), groupResults: parseGroupResults(value) };
}

/** The text Save writes: two-space indentation. */
export function projectSaveText(
  project: Project,
  results?: Results | null,
  groupResults?: ReadonlyMap<string, Results> | null,
): string {
  return projectFileText(serializeProject(project, results, groupResults), 'pretty');
}

/** The text the autosave stores: the project alone, no whitespace. */
export function projectAutosaveText(project: Project): string {
  return projectFileText(serializeProject(project), 'compact');
}

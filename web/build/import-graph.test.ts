// The page's modules depend downward: each folder imports only from the
// folders below it, and no module reaches itself through its imports. Read
// from the sources, so a new import that breaks either shows here at once.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, normalize, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const webRoot = normalize(join(dirname(fileURLToPath(import.meta.url)), '..'));
// `import … from`, `export … from`, a bare `import '…'` (for its side effects) and `import('…')`.
const IMPORT =
  /(?:^|[\s;])(?:import|export)\s[^'"]*?from\s*['"](\.{1,2}\/[^'"]+)['"]|import\(\s*['"](\.{1,2}\/[^'"]+)['"]\s*\)|(?:^|[\s;])import\s*['"](\.{1,2}\/[^'"]+)['"]/g;

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === 'public' || entry.name === 'wasm' ? [] : sourceFiles(path);
    return /\.ts$/.test(entry.name) && !/\.(test|bench)\.ts$/.test(entry.name) ? [path] : [];
  });
}

/** The relative module paths a source imports; assets (styles, fonts, '?url' imports) are no modules of the graph. */
function importedPaths(source: string): string[] {
  const text = source.replace(/\/\*[\s\S]*?\*\/|\/\/[^\n]*/g, '');
  return [...text.matchAll(IMPORT)]
    .map((match) => match[1] ?? match[2] ?? match[3]!)
    .filter((spec) => !spec.includes('?') && !/\.(css|json|ttf|wasm|png|svg)$/.test(spec));
}

/** Module (path relative to web/, without extension) to the modules it imports. */
function importGraph(): Map<string, string[]> {
  const graph = new Map<string, string[]>();
  for (const file of sourceFiles(webRoot)) {
    const targets = importedPaths(readFileSync(file, 'utf8')).map((spec) =>
      relative(webRoot, join(dirname(file), spec)).replace(/\.(ts|js|mjs)$/, ''),
    );
    graph.set(relative(webRoot, file).replace(/\.ts$/, ''), targets);
  }
  return graph;
}

/**
 * The page's folders from the bottom up. A module imports from its own
 * folder or from folders below it; the page's entry (main.ts) and the
 * build-time parts stand above everything.
 */
const FOLDER_ORDER = ['common', 'platform', 'model', 'engine', 'validation', 'io', 'render', 'sheets', 'ui'];

function folderRank(module: string): number {
  const slash = module.indexOf('/');
  if (slash < 0) return FOLDER_ORDER.length;
  const rank = FOLDER_ORDER.indexOf(module.slice(0, slash));
  return rank < 0 ? FOLDER_ORDER.length : rank;
}

/** The folder of a module; the entries at the top of web/ share the page's root folder. */
const folderOf = (module: string): string => (module.includes('/') ? module.split('/')[0]! : '');

/** Every import that reaches a folder not below its own, as "module -> target". */
function upwardImports(graph: Map<string, string[]>): string[] {
  return [...graph].flatMap(([module, targets]) =>
    targets
      .filter((target) => folderOf(target) !== folderOf(module) && folderRank(target) >= folderRank(module))
      .map((target) => `${module} -> ${target}`),
  );
}

function findCycle(graph: Map<string, string[]>): string[] | null {
  const state = new Map<string, 'open' | 'done'>();
  const path: string[] = [];
  const visit = (node: string): string[] | null => {
    if (state.get(node) === 'done') return null;
    if (state.get(node) === 'open') return [...path.slice(path.indexOf(node)), node];
    state.set(node, 'open');
    path.push(node);
    for (const next of graph.get(node) ?? []) {
      if (!graph.has(next)) continue;
      const cycle = visit(next);
      if (cycle) return cycle;
    }
    path.pop();
    state.set(node, 'done');
    return null;
  };
  for (const node of graph.keys()) {
    const cycle = visit(node);
    if (cycle) return cycle;
  }
  return null;
}

describe('the import graph of the page', () => {
  const graph = importGraph();

  it('is read from the sources', () => {
    expect(graph.get('model/editor')).toContain('model/project');
  });

  it('has every folder import only from the folders below it', () => {
    expect(upwardImports(graph)).toEqual([]);
  });

  it('reads every form of a relative import', () => {
    const source = [
      "import { a } from '../ui/a';",
      "import type { B } from './b';",
      "export { c } from '../engine/c';",
      "import '../render/d';",
      "const e = await import('../sheets/e');",
      "import styles from './f.css';",
      "import { g } from 'pixi.js';",
      "// import '../ui/commented';",
    ].join('\n');
    expect(importedPaths(source)).toEqual(['../ui/a', './b', '../engine/c', '../render/d', '../sheets/e']);
  });

  it('names an import that reaches up or sideways', () => {
    const layered = new Map([
      ['model/project', ['common/translate']],
      ['engine/mesh', ['model/project', 'ui/status-bar']],
      ['io/dxf', ['render/isotherms', 'engine/mesh']],
      ['main', ['ui/startup', 'page-entry']],
    ]);
    expect(upwardImports(layered)).toEqual(['engine/mesh -> ui/status-bar', 'io/dxf -> render/isotherms']);
  });

  it('finds a circle where there is one', () => {
    const circular = new Map([
      ['a', ['b']],
      ['b', ['c']],
      ['c', ['a']],
    ]);
    expect(findCycle(circular)).toEqual(['a', 'b', 'c', 'a']);
  });

  it('has no circle', () => {
    expect(findCycle(graph)).toBeNull();
  });
});

// The boundary-condition types are kept once, in engine/data: the page's
// union is written from that file, and a type added there must fail to
// compile at every switch over the types that does not handle it yet.
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, normalize } from 'node:path';
import { fileURLToPath } from 'node:url';
import ts from 'typescript';
import { describe, expect, it } from 'vitest';
import {
  CONDITION_TYPES_DATA,
  CONDITION_TYPES_MODULE,
  conditionTypesModule,
} from '../../scripts/generate-condition-types.mjs';

const webRoot = normalize(join(dirname(fileURLToPath(import.meta.url)), '..'));
const data = JSON.parse(readFileSync(CONDITION_TYPES_DATA, 'utf8')) as Parameters<typeof conditionTypesModule>[0];

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return entry.name === 'public' || entry.name === 'wasm' ? [] : sourceFiles(path);
    return /\.ts$/.test(entry.name) && !/\.(test|bench)\.ts$/.test(entry.name) ? [path] : [];
  });
}

/** The page's type-checked program, with the union written from `types` instead of the data file. */
function programWith(types: typeof data.types, roots: string[]): ts.Program {
  const config = ts.getParsedCommandLineOfConfigFile(
    join(webRoot, '../tsconfig.json'),
    {},
    {
      ...ts.sys,
      onUnRecoverableConfigFileDiagnostic: (d) => {
        throw new Error(ts.flattenDiagnosticMessageText(d.messageText, '\n'));
      },
    },
  )!;
  const host = ts.createCompilerHost(config.options);
  const substitute = conditionTypesModule({ ...data, types });
  const read = host.readFile.bind(host);
  host.readFile = (file) => (normalize(file) === CONDITION_TYPES_MODULE ? substitute : read(file));
  const getSourceFile = host.getSourceFile.bind(host);
  host.getSourceFile = (file, language, onError, fresh) =>
    normalize(file) === CONDITION_TYPES_MODULE
      ? ts.createSourceFile(file, substitute, language)
      : getSourceFile(file, language, onError, fresh);
  return ts.createProgram(roots, config.options, host);
}

describe('the condition types', () => {
  it('are written into the page as the data file lists them', () => {
    expect(readFileSync(CONDITION_TYPES_MODULE, 'utf8'), 'run node scripts/generate-condition-types.mjs').toBe(
      conditionTypesModule(data),
    );
  });

  it('fail to compile at every switch that does not handle a type added to the data', () => {
    const added = 'radiative';
    // Every module that names the union or ends a switch with the catch-all.
    const roots = sourceFiles(webRoot).filter((file) =>
      /BoundaryConditionType|exhaustiveSwitchError\(/.test(readFileSync(file, 'utf8')),
    );
    const program = programWith([...data.types, { word: added, enumerator: 'Radiative' }], roots);
    const checker = program.getTypeChecker();
    const errors = ts.getPreEmitDiagnostics(program).filter((d) => d.category === ts.DiagnosticCategory.Error);
    const text = (d: ts.Diagnostic) => ts.flattenDiagnosticMessageText(d.messageText, '\n');
    // Nothing else breaks: every error names the added type.
    expect(errors.filter((d) => !text(d).includes(`"${added}"`)).map(text)).toEqual([]);

    // The catch-alls of the switches whose value may now be the added type.
    const sites: { file: ts.SourceFile; call: ts.CallExpression }[] = [];
    for (const file of program.getSourceFiles()) {
      if (!file.fileName.startsWith(webRoot)) continue;
      const visit = (node: ts.Node): void => {
        if (ts.isSwitchStatement(node)) {
          const switched = checker.typeToString(checker.getTypeAtLocation(node.expression));
          for (const clause of node.caseBlock.clauses) {
            if (!ts.isDefaultClause(clause) || !switched.includes(`"${added}"`)) continue;
            clause.forEachChild(function find(child): void {
              if (ts.isCallExpression(child) && child.expression.getText(file) === 'exhaustiveSwitchError')
                sites.push({ file, call: child });
              else child.forEachChild(find);
            });
          }
        }
        node.forEachChild(visit);
      };
      visit(file);
    }
    expect(sites).not.toEqual([]);
    const unflagged = sites.filter(
      ({ file, call }) =>
        !errors.some((d) => d.file === file && d.start! >= call.getStart(file) && d.start! < call.getEnd()),
    );
    expect(unflagged.map(({ file, call }) => `${file.fileName}:${call.getText(file)}`)).toEqual([]);
    // Type-checking the page takes a while beside the other suites; the limit is for a hang.
  }, 180_000);
});

// One translated sentence for every failure an analysis can end with: by the
// engine's error class when it has one, else by what the message says.
import { translate } from '../../common/translate';

const BY_ERROR_TYPE: Readonly<Record<string, string>> = {
  SingularMatrixError: 'error.singularMatrix',
  ConvergenceError: 'error.convergence',
  AssemblyError: 'error.assembly',
  MeshError: 'error.mesh',
};

/** Patterns looked for anywhere in the message, letter case ignored, first match wins. */
const BY_MESSAGE: readonly (readonly [readonly string[], string])[] = [
  [['no triangles'], 'error.noTriangles'],
  [['node not found'], 'error.nodeNotFound'],
  [['wasm'], 'error.wasmFailed'],
  [['diverged'], 'error.diverged'],
  [['singular', 'not positive'], 'error.singular'],
];

/** The sentence in the current language; `errorType` may be absent. */
export function solverErrorMessage(message: string, errorType?: string): string {
  if (errorType !== undefined && Object.hasOwn(BY_ERROR_TYPE, errorType)) {
    const sentence = translate(BY_ERROR_TYPE[errorType]!);
    // The engine's refusal names the region, material or condition at fault:
    // without it the user could not tell which of them to mend.
    return errorType === 'AssemblyError' && message.trim() !== '' ? `${sentence} ${message.trim()}` : sentence;
  }
  const lower = message.toLowerCase();
  for (const [patterns, key] of BY_MESSAGE) {
    if (patterns.some((pattern) => lower.includes(pattern))) return translate(key);
  }
  return translate('error.solverPrefix') + message;
}

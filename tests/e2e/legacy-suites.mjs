// The suites still on the former runner (run.mjs, against the dev server)
// until each moves to the fixtures; Playwright leaves them alone.
export const LEGACY_SUITES = ['analysis-ui.test.mjs', 'canvas-input.test.mjs', 'sheets.test.mjs', 'shell.test.mjs'];

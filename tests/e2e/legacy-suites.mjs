// The suites still on the former runner (run.mjs, against the dev server)
// until each moves to the fixtures; Playwright leaves them alone.
export const LEGACY_SUITES = [];

// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { addAnalyticsBeacon, BEACON_SCRIPT_URL, beaconToken } from './analytics-beacon';

const TOKEN = '0123456789abcdef0123456789abcdef';

// A detached body: the test page must not try to fetch the outside script.
const body = document.createElement('div');
const page = { createElement: document.createElement.bind(document), body } as unknown as Document;

afterEach(() => body.replaceChildren());

describe('analytics beacon', () => {
  it.each([
    [undefined, null],
    ['', null],
    [TOKEN, TOKEN],
    [TOKEN.toUpperCase(), null],
    [TOKEN + '0', null],
    [TOKEN.slice(1), null],
    ['0123456789abcdef0123456789abcdeg', null],
    [`${TOKEN.slice(0, 31)}"`, null],
    [42, null],
  ])('setting %s gives token %s', (setting, expected) => {
    expect(beaconToken(setting)).toBe(expected);
  });

  it('adds one deferred script with the token for a browser build', () => {
    expect(addAnalyticsBeacon(page, TOKEN, false)).toBe(true);
    const scripts = body.querySelectorAll('script');
    expect(scripts).toHaveLength(1);
    expect(scripts[0]?.src).toBe(BEACON_SCRIPT_URL);
    expect(scripts[0]?.defer).toBe(true);
    expect(JSON.parse(scripts[0]?.getAttribute('data-cf-beacon') ?? '')).toEqual({ token: TOKEN });
  });

  it.each([
    ['no token', undefined, false],
    ['a malformed token', 'not-a-token', false],
    ['the desktop program', TOKEN, true],
  ])('adds nothing with %s', (_name, setting, desktop) => {
    expect(addAnalyticsBeacon(page, setting, desktop)).toBe(false);
    expect(body.querySelectorAll('script')).toHaveLength(0);
  });
});

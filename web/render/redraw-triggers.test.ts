// @vitest-environment happy-dom
import { describe, expect, it } from 'vitest';
import { setLanguage } from '../common/translate';
import { redrawOnPageChanges } from './redraw-triggers';

/** Gives the page a colour scheme query the test can switch. */
function switchableScheme(): () => void {
  const scheme = new EventTarget();
  window.matchMedia = (() => scheme) as unknown as typeof window.matchMedia;
  return () => scheme.dispatchEvent(new Event('change'));
}

/** Resolves after the page's mutation observers have run. */
const observersRun = () => new Promise((done) => setTimeout(done, 0));

describe('a frame is asked for by the page around the canvas', () => {
  const changes: [string, (switchScheme: () => void) => void][] = [
    ['a key a tool may take', () => window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))],
    ['a key let go', () => window.dispatchEvent(new KeyboardEvent('keyup', { key: ' ' }))],
    ['the window losing focus mid-gesture', () => window.dispatchEvent(new Event('blur'))],
    ['a click in a panel', () => document.body.dispatchEvent(new MouseEvent('click', { bubbles: true }))],
    ['an entry typed in a panel', () => document.body.dispatchEvent(new Event('input', { bubbles: true }))],
    ['a choice made in a panel', () => document.body.dispatchEvent(new Event('change', { bubbles: true }))],
    ['the theme', () => document.documentElement.setAttribute('data-theme', 'light')],
    ['the system colour scheme', (switchScheme) => switchScheme()],
    ['the language', () => setLanguage('pl')],
  ];

  it.each(changes)('%s', async (_name, change) => {
    const switchScheme = switchableScheme();
    let asked = 0;
    const stop = redrawOnPageChanges(() => (asked += 1));
    change(switchScheme);
    await observersRun();
    expect(asked).toBeGreaterThan(0);
    stop();
    asked = 0;
    change(switchScheme);
    await observersRun();
    expect(asked).toBe(0);
  });

  it('not by a pointer moving over the panels', async () => {
    switchableScheme();
    let asked = 0;
    redrawOnPageChanges(() => (asked += 1));
    document.body.dispatchEvent(new MouseEvent('pointermove', { bubbles: true }));
    document.body.dispatchEvent(new MouseEvent('mousemove', { bubbles: true }));
    await observersRun();
    expect(asked).toBe(0);
  });
});

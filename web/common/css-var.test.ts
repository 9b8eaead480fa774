// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { cssVar, normaliseHexColor } from './css-var';

describe('normaliseHexColor', () => {
  it.each([
    ['#d80', '#dd8800'],
    ['#48F', '#4488ff'],
    ['#0f08', '#00ff0088'],
    ['#7A7A7A', '#7a7a7a'],
    ['#11223344', '#11223344'],
    ['dark', 'dark'],
    ['rgba(0, 0, 0, 0.5)', 'rgba(0, 0, 0, 0.5)'],
    ['#12345', '#12345'],
    ['', ''],
  ])('%s -> %s', (input, expected) => {
    expect(normaliseHexColor(input)).toBe(expected);
  });
});

describe('cssVar', () => {
  afterEach(() => {
    document.head.replaceChildren();
    document.documentElement.removeAttribute('data-theme');
  });

  it('reads the root custom property trimmed and in one colour form, empty when undefined', () => {
    const style = document.createElement('style');
    style.textContent = ':root { --orange: #fa0; } :root[data-theme="light"] { --orange:  #d80 ; }';
    document.head.append(style);
    expect(cssVar('--orange')).toBe('#ffaa00');
    document.documentElement.setAttribute('data-theme', 'light');
    expect(cssVar('--orange')).toBe('#dd8800');
    expect(cssVar('--not-defined')).toBe('');
  });
});

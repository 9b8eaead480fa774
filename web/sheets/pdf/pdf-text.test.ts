import { describe, expect, it } from 'vitest';
import { hexToRgb, temperatureColorRgb } from './pdf-sheet';
import { needsUnicodeFont, textRuns } from './pdf-text';

describe('text runs', () => {
  it('keeps Helvetica for what it covers and the embedded face for the rest', () => {
    expect(textRuns('λ W/(m·K)')).toEqual([
      { text: 'λ', unicode: true },
      { text: ' W/(m·K)', unicode: false },
    ]);
    expect(textRuns('Łódź 20 °C')).toEqual([
      { text: 'Ł', unicode: true },
      { text: 'ód', unicode: false },
      { text: 'ź', unicode: true },
      { text: ' 20 °C', unicode: false },
    ]);
    expect(needsUnicodeFont('U-factor 0.35 W/(m²·K)')).toBe(false);
    expect(needsUnicodeFont('→')).toBe(true);
  });
});

describe('PDF colours', () => {
  it.each([
    ['#ff8000', { r: 255, g: 128, b: 0 }],
    ['#f80', { r: 255, g: 136, b: 0 }],
    ['#zz0010', { r: 0, g: 0, b: 16 }],
  ])('%s', (hex, rgb) => expect(hexToRgb(hex)).toEqual(rgb));

  it('follows the canvas ramp', () => {
    expect(temperatureColorRgb(0)).toEqual({ r: 0, g: 0, b: 255 });
    expect(temperatureColorRgb(0.125)).toEqual({ r: 0, g: 128, b: 255 });
    expect(temperatureColorRgb(1.7)).toEqual({ r: 255, g: 0, b: 0 });
  });
});

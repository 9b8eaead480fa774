import { describe, expect, it } from 'vitest';
import {
  askCustomMaterial,
  freshCustomId,
  readColor,
  readConductivity,
  readEmissivity,
  readCategory,
} from './custom-material';

describe('answer readers', () => {
  it.each([
    [readConductivity, '0.04', 0.04],
    [readConductivity, '0,5', 0.5],
    [readConductivity, '0', null],
    [readConductivity, '-1', null],
    [readConductivity, 'abc', null],
    [readConductivity, 'Infinity', null],
    [readEmissivity, '0', 0],
    [readEmissivity, '1', 1],
    [readEmissivity, '1.2', null],
    [readEmissivity, '-0.1', null],
    [readCategory, ' Insulation ', 'insulation'],
    [readCategory, 'metal', null],
    [readColor, '#f00', '#FF0000'],
    [readColor, '88aa44', '#88AA44'],
    [readColor, '#12345', null],
    [readColor, 'red', null],
    [readColor, '#ff0000"><b>', null],
  ] as const)('%o(%s) → %o', (read, text, expected) => {
    expect((read as (t: string) => unknown)(text)).toBe(expected);
  });
});

/** A prompt that gives the scripted answers in turn and records what it was asked. */
function scripted(answers: (string | null)[]) {
  const asked: string[] = [];
  const ask = (message: string) => {
    asked.push(message);
    return answers.length > 0 ? answers.shift()! : null;
  };
  return { ask, asked };
}

describe('askCustomMaterial', () => {
  it('asks again after a refused answer and takes the default for a cancelled one', () => {
    const { ask, asked } = scripted(['Foam', 'NaN', '0', '0.03', '1.5', null, 'metal', 'gas', '#f00']);
    const material = askCustomMaterial(ask, new Set(), 1000);
    expect(material).toEqual({
      id: 'custom-1000',
      name: 'Foam',
      conductivity: 0.03,
      emissivity: 0.9,
      category: 'gas',
      color: '#FF0000',
    });
    expect(asked).toHaveLength(9);
    expect(asked[2]).toBe('The conductivity must be a number greater than 0.\nConductivity (W/mK):');
    expect(asked[7]).toMatch(/^The category must be one of/);
  });

  it('stops without a name and keeps every default after it', () => {
    expect(askCustomMaterial(scripted([null]).ask, new Set())).toBeNull();
    expect(askCustomMaterial(scripted(['  ']).ask, new Set())).toBeNull();
    expect(askCustomMaterial(scripted(['X', '', '', '', '']).ask, new Set(), 5)).toMatchObject({
      conductivity: 1,
      emissivity: 0.9,
      category: 'solid',
      color: '#888888',
    });
  });

  it('never reuses a taken id', () => {
    expect(freshCustomId(new Set(['custom-7', 'custom-8']), 7)).toBe('custom-9');
  });
});

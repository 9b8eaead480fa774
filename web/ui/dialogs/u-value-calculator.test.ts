// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { airLayerResistance, UValueCalculator } from './u-value-calculator';

const materials = [
  { id: 'eps', name: 'EPS', conductivity: 0.04, category: 'insulation' as const },
  { id: 'air', name: 'Air <b>gap</b>', conductivity: 0.025, category: 'gas' as const },
  { id: 'void', name: 'Nothing', conductivity: 0, category: 'solid' as const },
];

afterEach(() => document.body.replaceChildren());

function type(input: HTMLInputElement, text: string): void {
  input.value = text;
  input.dispatchEvent(new Event('input'));
}

describe('the U-value calculator', () => {
  it.each([
    [12, 'horizontal', 0.158],
    [400, 'downwards', 0.23],
    [0, 'upwards', 0],
    [50, 'downwards', 0.21],
  ] as const)('air layer of %i mm %s gives %f', (t, direction, r) => {
    expect(airLayerResistance(t, direction)).toBeCloseTo(r, 12);
  });

  it('computes U of one insulation layer and applies it', () => {
    let applied: number | null = null;
    const calc = new UValueCalculator(materials, (u) => (applied = u));
    expect(document.querySelector('.uvc-result')?.textContent).toBe('U = 0.3745 W/(m²·K)');
    (document.querySelector('.uvc-apply') as HTMLButtonElement).click();
    expect(applied).toBeCloseTo(1 / 2.67, 12);
    expect(document.querySelector('.modal-overlay')).toBeNull();
    expect(calc.computeU()).toBeCloseTo(1 / 2.67, 12);
  });

  it('keeps the thickness entry while a value is typed, and refuses 0', () => {
    new UValueCalculator(materials, () => {});
    const entry = document.querySelector('.uvc-thick') as HTMLInputElement;
    for (const partial of ['1', '15', '150']) {
      type(entry, partial);
      expect(document.querySelector('.uvc-thick')).toBe(entry);
    }
    expect(document.querySelector('.uvc-layer-r')?.textContent).toBe('R=3.750');
    type(entry, '0');
    expect(document.querySelector('.uvc-layer-r')?.textContent).toBe('R=3.750');
  });

  it('resets typed resistances when the direction changes; a layer of no conductivity has no U', () => {
    const calc = new UValueCalculator(materials, () => {});
    type(document.querySelector('.uvc-rsi') as HTMLInputElement, '0.2');
    expect(calc.rsi).toBe(0.2);
    const direction = document.querySelector('.uvc-direction') as HTMLSelectElement;
    direction.value = 'upwards';
    direction.dispatchEvent(new Event('change'));
    expect([calc.rsi, (document.querySelector('.uvc-rsi') as HTMLInputElement).value]).toEqual([0.1, '0.1']);

    const material = document.querySelector('.uvc-mat') as HTMLSelectElement;
    material.value = 'void';
    material.dispatchEvent(new Event('change'));
    expect(document.querySelector('.uvc-layer-r')?.textContent).toBe('R=—');
    expect(document.querySelector('.uvc-result')?.textContent).toBe('U = — W/(m²·K)');
    expect((document.querySelector('.uvc-apply') as HTMLButtonElement).disabled).toBe(true);
  });

  it('shows names as text, lists air layers, and never removes the last layer', () => {
    new UValueCalculator(materials, () => {});
    const labels = [...document.querySelectorAll('.uvc-mat option')].map((o) => o.textContent);
    expect(labels).toEqual(['EPS (λ=0.04)', 'Air <b>gap</b> (air layer)', 'Nothing (λ=0)']);
    expect(document.querySelector('.uvc-mat b')).toBeNull();
    (document.querySelector('.uvc-remove') as HTMLButtonElement).click();
    expect(document.querySelectorAll('.uvc-layer')).toHaveLength(1);
    (document.querySelector('.uvc-add') as HTMLButtonElement).click();
    expect(document.querySelectorAll('.uvc-layer')).toHaveLength(2);
  });
});

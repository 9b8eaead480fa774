// @vitest-environment happy-dom
import { describe, expect, it, vi } from 'vitest';
import { makeDiv, makeElement, makeInput, makePropRow, makeSelect, makeSpan, makeToggle } from './elements';

describe('element makers', () => {
  it('sets attributes and appends text children as text, never as markup', () => {
    const name = '<img src=x onerror=alert(1)>';
    const el = makeElement('button', { 'data-id': 'r1', title: name }, ['Name: ', makeSpan('x', name)]);
    expect(el.getAttribute('title')).toBe(name);
    expect(el.getAttribute('data-id')).toBe('r1');
    expect(el.textContent).toBe(`Name: ${name}`);
    expect(el.querySelector('img')).toBeNull();
  });

  it('makeDiv and makeSpan leave out an empty class', () => {
    expect(makeDiv().hasAttribute('class')).toBe(false);
    expect(makeDiv('panel', 'a', makeSpan('', 'b')).outerHTML).toBe('<div class="panel">a<span>b</span></div>');
    expect(makeSpan('prop-value').textContent).toBe('');
  });

  it('makeInput sets the given options as properties', () => {
    const input = makeInput('number', { value: 5, min: 0.1, step: 0.5, placeholder: 'mm' });
    expect([input.type, input.value, input.min, input.step, input.placeholder, input.max]).toEqual([
      'number',
      '5',
      '0.1',
      '0.5',
      'mm',
      '',
    ]);
  });

  it('makeSelect selects the entry with the given value and shows labels as text', () => {
    const select = makeSelect(
      [
        { value: 'a', label: '<b>A</b>' },
        { value: 'b', label: 'B' },
      ],
      'b',
    );
    expect(select.value).toBe('b');
    expect(select.options[0]?.textContent).toBe('<b>A</b>');
    expect(select.querySelector('b')).toBeNull();
  });

  it('makePropRow puts a label before the control', () => {
    const row = makePropRow('Area', makeSpan('prop-value', '12'));
    expect(row.className).toBe('prop-row');
    expect([...row.children].map((c) => [c.className, c.textContent])).toEqual([
      ['prop-label', 'Area'],
      ['prop-value', '12'],
    ]);
  });

  it('makeToggle flips text, classes and state on each click', () => {
    const changes = vi.fn();
    const toggle = makeToggle(true, changes);
    expect([toggle.textContent, toggle.className]).toEqual(['ON', 'toggle toggle-on']);
    toggle.click();
    expect([
      toggle.textContent,
      toggle.classList.contains('toggle-off'),
      toggle.classList.contains('toggle-on'),
    ]).toEqual(['OFF', true, false]);
    toggle.click();
    expect(changes.mock.calls).toEqual([[false], [true]]);
  });
});

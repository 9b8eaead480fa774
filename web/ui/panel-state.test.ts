import { describe, expect, it } from 'vitest';
import { loadPanelState, PANEL_STATE_STORAGE_KEY, storePanelState } from './panel-state';

function storage(text: string | null) {
  const data = new Map<string, string>();
  if (text !== null) data.set(PANEL_STATE_STORAGE_KEY, text);
  return { getItem: (k: string) => data.get(k) ?? null, setItem: (k: string, v: string) => void data.set(k, v), data };
}

describe('loadPanelState', () => {
  it.each([
    ['nothing stored', null, { leftExpanded: false, rightCollapsed: false, rightWidth: 280 }],
    ['text that does not parse', '{', { leftExpanded: false, rightCollapsed: false, rightWidth: 280 }],
    ['a list', '[true]', { leftExpanded: false, rightCollapsed: false, rightWidth: 280 }],
    ['some fields', '{"leftExpanded":true}', { leftExpanded: true, rightCollapsed: false, rightWidth: 280 }],
    [
      'wrong types',
      '{"rightCollapsed":"yes","rightWidth":"wide"}',
      { leftExpanded: false, rightCollapsed: false, rightWidth: 280 },
    ],
    ['a width out of range', '{"rightWidth":9000}', { leftExpanded: false, rightCollapsed: false, rightWidth: 500 }],
  ])('%s', (_name, text, expected) => {
    expect(loadPanelState(storage(text))).toEqual(expected);
  });

  it('reads back what it stored', () => {
    const store = storage(null);
    storePanelState({ leftExpanded: true, rightCollapsed: true, rightWidth: 350 }, store);
    expect(loadPanelState(store)).toEqual({ leftExpanded: true, rightCollapsed: true, rightWidth: 350 });
  });
});

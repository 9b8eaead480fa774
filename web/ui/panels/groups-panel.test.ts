// @vitest-environment happy-dom
import { afterEach, describe, expect, it } from 'vitest';
import { setLanguage, stringTables } from '../../common/translate';
import { Editor } from '../../model/editor';
import { createDefaultProject } from '../../model/project';
import { GroupsPanel } from './groups-panel';

const noWorker = () => {
  throw new Error('no worker in this test');
};

afterEach(() => setLanguage('en'));

describe('the groups panel', () => {
  it('follows a switch of language at once, not only after the next change', () => {
    const project = createDefaultProject();
    project.groups = [
      { id: 'grp-1', name: 'Frame', regionIds: [], bcIds: [], origin: { x: 0, y: 0 }, sourceFile: 'frame.korv.json' },
    ];
    const container = document.createElement('div');
    new GroupsPanel(container, new Editor({ project }), null, noWorker);
    const words = () => [container.querySelector('.panel-title'), ...container.querySelectorAll('.group-btn')];
    expect(words().map((e) => e?.textContent)).toContain(stringTables.en['group.solveGroup']);
    setLanguage('pl');
    const shown = words().map((e) => e?.textContent);
    expect(shown[0]).toBe(stringTables.pl['group.title']);
    expect(shown).toContain(stringTables.pl['group.solveGroup']);
    expect(shown).not.toContain(stringTables.en['group.solveGroup']);
  });
});

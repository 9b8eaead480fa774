import { describe, expect, it } from 'vitest';
import { createDefaultProject, type Project } from '../model/project';
import { AUTOSAVE_KEY, AutosaveKeeper, readAutosave, writeAutosave, type AutosaveStorage } from './autosave';

class MemoryStorage implements AutosaveStorage {
  readonly items = new Map<string, string>();
  refuse = false;
  getItem(key: string): string | null {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    if (this.refuse) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
    this.items.set(key, value);
  }
  removeItem(key: string): void {
    this.items.delete(key);
  }
}

function projectWithUnits(units: string): Project {
  return { ...createDefaultProject(), units };
}

describe('autosave storage', () => {
  it('stores compact text without results and reads it back', () => {
    const storage = new MemoryStorage();
    expect(writeAutosave(projectWithUnits('cm'), storage)).toBeNull();
    const text = storage.getItem(AUTOSAVE_KEY)!;
    expect(text).not.toMatch(/\n| {2}/);
    expect(text).not.toContain('"temperatures"');
    expect(readAutosave(storage)?.units).toBe('cm');
  });

  it.each([
    ['missing', null],
    ['empty', ''],
    ['not JSON', '{"regions": ['],
    ['not a project', '{"regions": 5}'],
  ])('reads no project from an entry that is %s', (_what, text) => {
    const storage = new MemoryStorage();
    if (text !== null) storage.items.set(AUTOSAVE_KEY, text);
    expect(readAutosave(storage)).toBeNull();
  });

  it('offers the default project for an entry holding an empty object', () => {
    const storage = new MemoryStorage();
    storage.items.set(AUTOSAVE_KEY, '{}');
    expect(readAutosave(storage)?.regions).toEqual([]);
  });

  it('a refused write keeps the copy last written and says why', () => {
    const storage = new MemoryStorage();
    writeAutosave(projectWithUnits('old'), storage);
    storage.refuse = true;
    expect(writeAutosave(projectWithUnits('new'), storage)).toBe("the browser's storage for this page is full");
    expect(readAutosave(storage)?.units).toBe('old');
  });
});

describe('AutosaveKeeper', () => {
  it('keeps a copy only of work that differs from what is on file', () => {
    const storage = new MemoryStorage();
    const keeper = new AutosaveKeeper(storage);
    const onFile = projectWithUnits('saved');
    keeper.markClean(onFile);
    keeper.write(onFile);
    expect(storage.items.has(AUTOSAVE_KEY)).toBe(false);
    const edited = projectWithUnits('edited');
    keeper.write(edited);
    expect(readAutosave(storage)?.units).toBe('edited');
    keeper.saved(edited);
    expect(storage.items.has(AUTOSAVE_KEY)).toBe(false);
    // Closing right after the save writes nothing again.
    keeper.write(edited);
    expect(storage.items.has(AUTOSAVE_KEY)).toBe(false);
  });

  it('tells the user once per run of refused writes, and again after one has gone through', () => {
    const storage = new MemoryStorage();
    const told: string[] = [];
    const keeper = new AutosaveKeeper(storage, (reason) => told.push(reason));
    keeper.markClean(createDefaultProject());
    keeper.write(projectWithUnits('edit 1'));
    storage.refuse = true;
    for (const units of ['edit 2', 'edit 3', 'edit 4']) keeper.write(projectWithUnits(units));
    expect(told).toEqual(["the browser's storage for this page is full"]);
    expect(readAutosave(storage)?.units).toBe('edit 1');
    storage.refuse = false;
    keeper.write(projectWithUnits('edit 5'));
    storage.refuse = true;
    keeper.write(projectWithUnits('edit 6'));
    expect(told).toHaveLength(2);
    expect(readAutosave(storage)?.units).toBe('edit 5');
  });

  it('holds the offered copy against every write until the offer is answered', () => {
    const storage = new MemoryStorage();
    writeAutosave(projectWithUnits('offered'), storage);
    const keeper = new AutosaveKeeper(storage);
    keeper.markClean(createDefaultProject());
    keeper.hold();
    keeper.write(projectWithUnits('meanwhile'));
    keeper.saved(projectWithUnits('saved meanwhile'));
    expect(readAutosave(storage)?.units).toBe('offered');
    // Answered: the offered copy goes, and unsaved work made meanwhile takes its place.
    keeper.release(projectWithUnits('meanwhile'));
    expect(readAutosave(storage)?.units).toBe('meanwhile');
  });

  it('a dismissed offer with nothing done meanwhile leaves nothing stored', () => {
    const storage = new MemoryStorage();
    writeAutosave(projectWithUnits('offered'), storage);
    const keeper = new AutosaveKeeper(storage);
    const start = createDefaultProject();
    keeper.markClean(start);
    keeper.hold();
    keeper.release(start);
    expect(storage.items.has(AUTOSAVE_KEY)).toBe(false);
  });
});

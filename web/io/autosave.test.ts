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
    if (this.refuse) throw new Error('QuotaExceededError');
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
    expect(writeAutosave(projectWithUnits('cm'), storage)).toBe(true);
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

  it('a refused write leaves no older copy behind to be offered later', () => {
    const storage = new MemoryStorage();
    writeAutosave(projectWithUnits('old'), storage);
    storage.refuse = true;
    expect(writeAutosave(projectWithUnits('new'), storage)).toBe(false);
    expect(readAutosave(storage)).toBeNull();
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

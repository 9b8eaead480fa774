import { beforeEach, describe, expect, it } from 'vitest';
import { Editor } from './editor';
import {
  nextAnnotationId,
  nextBcId,
  nextLayerId,
  nextRegionId,
  nextSheetId,
  nextViewportId,
  restartIdCounters,
  syncBcIdCounter,
  syncLayerIdCounter,
  syncRegionIdCounter,
  syncSheetIdCounters,
  timeStampedId,
} from './ids';
import { createDefaultLayers, createDefaultProject, type BoundaryCondition, type Layer, type Region } from './project';
import type { Sheet } from './sheet-model';

const region = (id: string, children?: Region[]): Region => ({
  id,
  name: id,
  materialId: 'wood',
  vertices: [],
  layerId: 'layer-1',
  ...(children ? { children, isMerged: true } : {}),
});
const regions = (ids: string[]) => ids.map((id) => region(id));
const conditions = (ids: string[]) => ids.map((id) => ({ id }) as BoundaryCondition);
const layers = (ids: string[]) => ids.map((id) => ({ id }) as Layer);
const sheet = (id: string, viewports: string[] = [], annotations: string[] = []): Sheet =>
  ({ id, viewports: viewports.map((v) => ({ id: v })), annotations: annotations.map((a) => ({ id: a })) }) as never;

// Each test stands for a new page.
beforeEach(() => restartIdCounters());

describe('identifier counters', () => {
  it('start at their first values and count up by one', () => {
    expect([nextRegionId(), nextRegionId(), nextBcId(), nextLayerId()]).toEqual(['r1', 'r2', 'bc1', 'layer-5']);
    expect([nextSheetId(), nextViewportId(), nextViewportId(), nextAnnotationId()]).toEqual([
      'sheet_1',
      'vp_1',
      'vp_2',
      'ann_1',
    ]);
  });

  it.each<[string, () => void, () => string, string]>([
    ['leading zeros', () => syncRegionIdCounter(regions(['r007'])), nextRegionId, 'r8'],
    ['only ids of another form', () => syncRegionIdCounter(regions(['r12a', 'R3', 'x1', ''])), nextRegionId, 'r1'],
    ['ids out of order', () => syncRegionIdCounter(regions(['r3', 'r41', 'r5'])), nextRegionId, 'r42'],
    [
      'a number too large to count on',
      () => syncRegionIdCounter(regions([`r${'9'.repeat(40)}`, 'r2'])),
      nextRegionId,
      'r3',
    ],
    [
      'merge children at any depth',
      () => syncRegionIdCounter([region('r9', [region('r2'), region('r14', [region('r3'), region('r21')])])]),
      nextRegionId,
      'r22',
    ],
    ['condition ids', () => syncBcIdCounter(conditions(['bc1', 'bc4'])), nextBcId, 'bc5'],
    ['condition ids of other forms', () => syncBcIdCounter(conditions(['bc-2', 'BC7', 'bc'])), nextBcId, 'bc1'],
    ['the four default layers', () => syncLayerIdCounter(createDefaultLayers()), nextLayerId, 'layer-5'],
    [
      'layer ids above the defaults',
      () => syncLayerIdCounter(layers(['layer-1', 'layer-12'])),
      nextLayerId,
      'layer-13',
    ],
    ['sheets', () => syncSheetIdCounters([sheet('sheet_4'), sheet('sheet_007')]), nextSheetId, 'sheet_8'],
    [
      'viewports of every sheet',
      () => syncSheetIdCounters([sheet('sheet_1', ['vp_2']), sheet('s', ['vp_7', 'vp_x9'])]),
      nextViewportId,
      'vp_8',
    ],
    ['annotations', () => syncSheetIdCounters([sheet('sheet_1', [], ['ann_3'])]), nextAnnotationId, 'ann_4'],
  ])('are raised above %s', (_, sync, next, expected) => {
    sync();
    expect(next()).toBe(expected);
  });

  // A project that becomes the current one can hold fewer or smaller ids than
  // one before it, while ids drawn for the one before may still be in use.
  it.each<[string, () => string, () => void]>([
    ['region', nextRegionId, () => syncRegionIdCounter(regions(['r2']))],
    ['condition', nextBcId, () => syncBcIdCounter([])],
    ['layer', nextLayerId, () => syncLayerIdCounter(layers(['layer-x', 'Layer-3']))],
    ['sheet', nextSheetId, () => syncSheetIdCounters([sheet('sheet_1')])],
  ])('never move the %s counter down', (_, next, sync) => {
    const drawn = Array.from({ length: 20 }, next);
    sync();
    const following = next();
    expect(drawn).not.toContain(following);
    expect(Number(following.replace(/^\D+/, ''))).toBe(Number(drawn[19]!.replace(/^\D+/, '')) + 1);
  });

  it('New after a project with one layer gives a new layer an id no default layer has', () => {
    const editor = new Editor({ project: { ...createDefaultProject(), layers: layers(['layer-1']) } });
    editor.replaceProject(createDefaultProject());
    const taken = editor.project.layers.map((l) => l.id);
    expect(taken).toEqual(['layer-1', 'layer-2', 'layer-3', 'layer-4']);
    expect(taken).not.toContain(nextLayerId());
  });

  it('a project that becomes the current one raises every counter above its ids', () => {
    const project = {
      ...createDefaultProject(),
      regions: regions(['r40']),
      boundaryConditions: conditions(['bc9']),
      layers: layers(['layer-30']),
      sheets: [sheet('sheet_6', ['vp_7'])],
    };
    new Editor().replaceProject(project);
    expect([nextRegionId(), nextBcId(), nextLayerId(), nextSheetId(), nextViewportId()]).toEqual([
      'r41',
      'bc10',
      'layer-31',
      'sheet_7',
      'vp_8',
    ]);
  });

  it('stop with a sentence at the last number they can count exactly, never repeating an id', () => {
    syncRegionIdCounter(regions(['r9007199254740989']));
    expect(nextRegionId()).toBe('r9007199254740990');
    const refusal = 'No new region id can be made: region ids end at r9007199254740990';
    expect(nextRegionId).toThrow(refusal);
    expect(nextRegionId).toThrow(refusal);
    syncLayerIdCounter(layers(['layer-9007199254740990']));
    expect(nextLayerId).toThrow('No new layer id can be made: layer ids end at layer-9007199254740990');
  });
});

describe('time-stamped ids', () => {
  it.each<[string, string[], string]>([
    ['the milliseconds since 1970', [], 'grp-1700000000123'],
    ['moved on past stamps in use', ['grp-1700000000123', 'grp-1700000000124', 'grp-1'], 'grp-1700000000125'],
  ])('carry %s', (_, taken, expected) => {
    expect(timeStampedId('grp-', taken, 1_700_000_000_123)).toBe(expected);
  });

  it('differ for records made within one millisecond', () => {
    const made: string[] = [];
    for (let i = 0; i < 3; i++) made.push(timeStampedId('psi-', made, 5));
    expect(made).toEqual(['psi-5', 'psi-6', 'psi-7']);
    expect(timeStampedId('psi-')).toMatch(/^psi-\d{13}$/);
  });
});

import { describe, expect, it } from 'vitest';
import { produceChange } from '../../model/immutable';
import { bcPresets } from '../../model/material-library';
import { createDefaultProject, type BoundaryCondition, type Project } from '../../model/project';
import { appendConditions, assignEdges, conditionFromPreset, formatBC, missingQuickPresets } from './bc-changes';

function withConditions(): Project {
  const project = createDefaultProject();
  project.boundaryConditions = [
    { ...conditionFromPreset(bcPresets[2]!, 'in'), edges: [{ regionId: 'r1', edgeIndex: 0 }] },
    {
      ...conditionFromPreset(bcPresets[3]!, 'out'),
      edges: [
        { regionId: 'r1', edgeIndex: 1 },
        { regionId: 'r1', edgeIndex: 2 },
      ],
    },
  ];
  return project;
}

const edgesOf = (project: Project) =>
  Object.fromEntries(
    project.boundaryConditions.map((bc) => [bc.id, bc.edges.map((e) => `${e.regionId}:${e.edgeIndex}`)]),
  );

describe('assignEdges', () => {
  it.each([
    [
      'a replacing click on an own edge unassigns it',
      [{ edgeIndex: 0, additive: false }],
      { in: [], out: ['r1:1', 'r1:2'] },
    ],
    [
      'an additive click on an own edge keeps it',
      [{ edgeIndex: 0, additive: true }],
      { in: ['r1:0'], out: ['r1:1', 'r1:2'] },
    ],
    ['a click on another edge moves it', [{ edgeIndex: 1, additive: false }], { in: ['r1:0', 'r1:1'], out: ['r1:2'] }],
    [
      'a box of additive clicks never unassigns',
      [0, 1, 2, 3].map((edgeIndex) => ({ edgeIndex, additive: true })),
      { in: ['r1:0', 'r1:1', 'r1:2', 'r1:3'], out: [] },
    ],
  ])('%s', (_name, clicks, expected) => {
    const recipe = assignEdges(
      'in',
      clicks.map((c) => ({ regionId: 'r1', ...c })),
    );
    expect(edgesOf(produceChange(withConditions(), recipe).next)).toEqual(expected);
  });

  it('keeps a condition that lost its last edge, and does nothing for an unknown active id', () => {
    const moved = produceChange(
      withConditions(),
      assignEdges('out', [{ regionId: 'r1', edgeIndex: 0, additive: false }]),
    );
    expect(edgesOf(moved.next)).toEqual({ in: [], out: ['r1:1', 'r1:2', 'r1:0'] });
    expect(
      produceChange(withConditions(), assignEdges('gone', [{ regionId: 'r1', edgeIndex: 0, additive: false }])).patches,
    ).toEqual([]);
  });
});

describe('quick presets', () => {
  it('adds only the missing ones of the standard, interior first', () => {
    const empty = createDefaultProject();
    expect(missingQuickPresets(empty, 'CEN').map((p) => [p.name, p.temperature, p.filmCoefficient])).toEqual([
      ['CEN Interior', 20, 7.69],
      ['CEN Exterior', 0, 25],
    ]);
    expect(missingQuickPresets(withConditions(), 'CEN')).toEqual([]);
    const onlyInterior = produceChange(empty, appendConditions([conditionFromPreset(bcPresets[0]!, 'x')])).next;
    expect(missingQuickPresets(onlyInterior, 'NFRC').map((p) => p.name)).toEqual(['NFRC Exterior']);
  });

  it('makes conditions without colour or edges', () => {
    const made = conditionFromPreset(bcPresets[1]!, 'bc7');
    expect(made).toEqual({
      id: 'bc7',
      name: 'NFRC Exterior',
      type: 'convective',
      temperature: -18,
      filmCoefficient: 26,
      emissivity: 0,
      tag: 'exterior',
      edges: [],
    });
  });
});

describe('formatBC', () => {
  it.each<[Pick<BoundaryCondition, 'type' | 'temperature' | 'filmCoefficient' | 'emissivity'>, string]>([
    [{ type: 'convective', temperature: -18, filmCoefficient: 26, emissivity: 0 }, 'h=26 W/m²K, T=-18°C'],
    [{ type: 'fixed_temp', temperature: 20, filmCoefficient: 0, emissivity: 0 }, 'T=20°C'],
    [{ type: 'adiabatic', temperature: 0, filmCoefficient: 0, emissivity: 0 }, 'Adiabatic'],
    [{ type: 'combined', temperature: 21, filmCoefficient: 8.29, emissivity: 0.9 }, 'h=8.29, T=21°C, ε=0.9'],
  ])('%o reads %s', (bc, text) => {
    expect(formatBC(bc)).toBe(text);
  });
});

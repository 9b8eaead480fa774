// The status-line notes of Import THMX: each boundary segment left out is
// named with its own reason, a heat-flux condition with its flux.
import { describe, expect, it } from 'vitest';
import { createDefaultProject } from '../../model/project';
import { thmxImportNotes } from './thmx-flows';
import type { DroppedSegment } from '../../io/thmx-import';

const notesOf = (droppedSegments: DroppedSegment[], undefinedMaterials: string[] = []) =>
  thmxImportNotes({ project: createDefaultProject(), droppedSegments, undefinedMaterials });

describe('thmxImportNotes', () => {
  it('says nothing when everything was taken', () => {
    expect(notesOf([])).toEqual([]);
  });

  it('names the reason of each left-out segment, heat-flux conditions one by one with their flux', () => {
    expect(
      notesOf(
        [
          { reason: 'heat-flux', condition: 'Heater', flux: 30 },
          { reason: 'unknown-condition', condition: 'Nobody' },
          { reason: 'no-matching-edge', condition: 'Outside' },
          { reason: 'heat-flux', condition: 'Heater', flux: 30 },
          { reason: 'too-few-points', condition: 'Outside' },
          { reason: 'unknown-condition', condition: 'Ghost' },
          { reason: 'heat-flux', condition: 'Sun', flux: -12.5 },
          { reason: 'unknown-condition', condition: 'Nobody' },
        ],
        ['Cork'],
      ),
    ).toEqual([
      '⚠ 2 boundary segment(s) of the heat-flux condition "Heater" (30 W/m²) left unassigned: a project has no heat-flux condition; those edges stay adiabatic',
      '⚠ 1 boundary segment(s) of the heat-flux condition "Sun" (-12.5 W/m²) left unassigned: a project has no heat-flux condition; those edges stay adiabatic',
      '⚠ 3 boundary segment(s) name a condition the file does not define ("Nobody", "Ghost"); those edges stay adiabatic',
      '⚠ 1 boundary segment(s) with fewer than two points dropped',
      '⚠ 1 boundary segment(s) matched no region edge; those edges stay adiabatic',
      '⚠ materials not defined in the file, taken with conductivity 1: Cork',
    ]);
  });
});

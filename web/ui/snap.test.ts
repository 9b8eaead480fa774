import { describe, expect, it } from 'vitest';
import { nearestPointOnSegment, SnapEngine, type SnapTarget } from './snap';

const region = (id: string, ...points: [number, number][]): SnapTarget => ({
  id,
  vertices: points.map(([x, y]) => ({ x, y })),
});

const square = region('r1', [0, 0], [100, 0], [100, 100], [0, 100]);

function engine(gridSize = 5, snapToGrid = true): SnapEngine {
  const snap = new SnapEngine();
  snap.gridSize = gridSize;
  snap.snapToGrid = snapToGrid;
  return snap;
}

describe('nearestPointOnSegment', () => {
  it.each([
    ['inside the segment', { x: 5, y: 3 }, { x: 5, y: 0 }],
    ['before its start', { x: -4, y: 2 }, { x: 0, y: 0 }],
    ['beyond its end', { x: 14, y: -1 }, { x: 10, y: 0 }],
  ])('clamps to the segment (%s)', (_label, p, expected) => {
    expect(nearestPointOnSegment(p, { x: 0, y: 0 }, { x: 10, y: 0 })).toEqual(expected);
  });

  it('answers the start of a segment without length', () => {
    expect(nearestPointOnSegment({ x: 3, y: 3 }, { x: 1, y: 2 }, { x: 1, y: 2 })).toEqual({ x: 1, y: 2 });
  });
});

describe('SnapEngine', () => {
  it('tries vertices before midpoints, midpoints before edges, whatever is nearer', () => {
    // 3 px from the vertex (100, 0) and 1 px from the midpoint (103, 1) of a long edge.
    const long = region('r2', [63, 1], [143, 1]);
    const result = engine(0).snap({ x: 103, y: 0 }, [square, long], 1);
    expect(result).toEqual({ point: { x: 100, y: 0 }, type: 'vertex' });
    expect(engine(0).snap({ x: 50, y: 3 }, [square], 1)).toEqual({ point: { x: 50, y: 0 }, type: 'midpoint' });
    expect(engine(0).snap({ x: 20, y: 3 }, [square], 1)).toEqual({ point: { x: 20, y: 0 }, type: 'edge' });
  });

  it('measures its radius in screen pixels', () => {
    const point = { x: 106, y: 0.5 };
    expect(engine(0).snap(point, [square], 1)?.type).toBe('vertex');
    expect(engine(0).snap(point, [square], 10)).toBeNull();
    expect(engine(0).snap({ x: 100.05, y: 0.05 }, [square], 10)?.type).toBe('vertex');
  });

  it('reaches at least as far as the snap tolerance, however deep the zoom', () => {
    const snap = engine(5, false);
    // At zoom 10 the ten pixels are 1 mm: the corner 2.8 mm away is out of
    // reach until the tolerance is 5 mm.
    expect(snap.snap({ x: -2, y: -2 }, [square], 10)).toBeNull();
    snap.tolerance = 5;
    expect(snap.snap({ x: -2, y: -2 }, [square], 10)).toMatchObject({ type: 'vertex', point: { x: 0, y: 0 } });
    // Where the pixels reach farther, they decide.
    expect(snap.snap({ x: -6, y: -6 }, [square], 1)).toMatchObject({ type: 'vertex' });
  });

  it('prefers the perpendicular foot from the base point over the nearer edge point', () => {
    const wall = region('w', [100, -50], [100, 150]);
    const result = engine(0).snap({ x: 101, y: 4 }, [wall], 1, { x: 0, y: 0 });
    expect(result).toEqual({ point: { x: 100, y: 0 }, type: 'perpendicular' });
  });

  it('offers no perpendicular foot on an edge the base point lies on', () => {
    const wall = region('w', [100, -50], [100, 150]);
    const result = engine(0).snap({ x: 101, y: 4 }, [wall], 1, { x: 100, y: 0 });
    expect(result).toEqual({ point: { x: 100, y: 4 }, type: 'edge' });
  });

  it('falls back to the grid, halves rounding upwards, and to nothing without it', () => {
    const snap = engine(5);
    expect(snap.snap({ x: -2.5, y: 2.5 }, [], 1)).toEqual({ point: { x: 0, y: 5 }, type: 'grid' });
    expect(snap.snap({ x: 1234.4, y: -7.6 }, [], 1)).toEqual({ point: { x: 1235, y: -10 }, type: 'grid' });
    expect(engine(5, false).snap({ x: 500, y: 500 }, [square], 1)).toBeNull();
    expect(engine(0, true).snap({ x: 500, y: 500 }, [square], 1)).toBeNull();
  });

  it('gives a copy of the vertex, not the vertex itself', () => {
    const result = engine().snap({ x: 1, y: 1 }, [square], 1);
    expect(result?.point).toEqual({ x: 0, y: 0 });
    expect(result?.point).not.toBe(square.vertices[0]);
  });

  it('keeps the first of equally near candidates', () => {
    const twin = region('r2', [0, 0], [-100, 0], [-100, -100]);
    const result = engine().snap({ x: 0, y: 2 }, [twin, square], 1);
    expect(result?.point).toEqual({ x: 0, y: 0 });
  });

  describe('leaves what a drag moves out of the targets', () => {
    it('a dragged region attracts nothing; the others still do', () => {
      const other = region('r2', [200, 0], [300, 0], [300, 100]);
      const exclusion = { regionIds: new Set(['r1']) };
      expect(engine(0).snap({ x: 1, y: 1 }, [square, other], 1, null, exclusion)).toBeNull();
      expect(engine(0).snap({ x: 201, y: 1 }, [square, other], 1, null, exclusion)?.type).toBe('vertex');
    });

    it('a dragged vertex and the two edges that touch it attract nothing', () => {
      const exclusion = { vertices: { regionId: 'r1', indices: new Set([1]) } };
      // At the vertex itself: not the vertex, not the midpoints or points of edges 0 and 1.
      expect(engine(0).snap({ x: 99, y: 1 }, [square], 1, null, exclusion)).toBeNull();
      // The far edges of the same region still attract.
      expect(engine(0).snap({ x: 50, y: 98 }, [square], 1, null, exclusion)?.type).toBe('midpoint');
      expect(engine(0).snap({ x: 1, y: 2 }, [square], 1, null, exclusion)?.type).toBe('vertex');
    });
  });
});

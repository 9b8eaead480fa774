// The DXF reader: a CAD drawing's closed outlines and circles as regions,
// its other lines as loose segments. Pure: text in, records out, through the
// published `dxf-parser`. Coordinates are scaled to millimetres from the
// drawing's unit setting; arcs, circles and polyline bulges become straight
// segments, 32 to a full turn.
import DxfParser from 'dxf-parser';
import { nextRegionId } from '../model/ids';
import type { Point, Region } from '../model/project';

/** A file that cannot be read as a DXF drawing; the message says why. */
export class DxfError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'DxfError';
  }
}

export interface DxfLine {
  x1: number;
  y1: number;
  x2: number;
  y2: number;
}

export interface DxfImport {
  regions: Region[];
  /** Loose segments: open polylines, lines and arcs. They become no regions. */
  lines: DxfLine[];
  /** Entities of a kind the reader takes whose numbers are missing or not finite. */
  unusableEntities: number;
  /** Millimetres per drawing unit, from `$INSUNITS`. */
  unitScale: number;
}

/** Longer text is refused before it is parsed: no detail drawing comes near it. */
export const MAX_DXF_LENGTH = 128 * 1024 * 1024;

/** Segments of a full turn; arcs and bulges take their share of it. */
export const SEGMENTS_PER_TURN = 32;

export const DXF_MATERIAL_ID = 'concrete';

const TURN = 2 * Math.PI;

/** Millimetres per unit of each `$INSUNITS` code; unitless (0) and unknown codes are taken as millimetres. */
const MILLIMETRES_PER_UNIT: Readonly<Record<number, number>> = {
  1: 25.4, // inches
  2: 304.8, // feet
  3: 1_609_344, // miles
  4: 1, // millimetres
  5: 10, // centimetres
  6: 1000, // metres
  7: 1_000_000, // kilometres
  8: 25.4e-6, // microinches
  9: 0.0254, // mils
  10: 914.4, // yards
  11: 1e-7, // ångström
  12: 1e-6, // nanometres
  13: 1e-3, // microns
  14: 100, // decimetres
  15: 10_000, // decametres
  16: 100_000, // hectometres
  17: 1e12, // gigametres
  18: 1.495978707e14, // astronomical units
  19: 9.4607304725808e18, // light years
  20: 3.0856776e19, // parsecs
};

export function unitScaleOf(insunits: unknown): number {
  return typeof insunits === 'number' ? (MILLIMETRES_PER_UNIT[insunits] ?? 1) : 1;
}

interface RawPoint {
  x?: unknown;
  y?: unknown;
  bulge?: unknown;
}

interface RawEntity {
  type?: unknown;
  vertices?: RawPoint[];
  shape?: unknown;
  center?: RawPoint;
  radius?: unknown;
  startAngle?: unknown;
  endAngle?: unknown;
}

const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/** Whole-turn multiples removed, so that a huge angle costs no more than a small one. */
function reduceAngle(angle: number): number {
  const reduced = angle % TURN;
  return reduced < 0 ? reduced + TURN : reduced;
}

/**
 * The points strictly between p1 and p2 on the arc a bulge describes: the
 * included angle is 4 atan(bulge), counter-clockwise when the bulge is positive.
 */
export function bulgePoints(p1: Point, p2: Point, bulge: number): Point[] {
  const angle = 4 * Math.atan(bulge);
  const chord = Math.hypot(p2.x - p1.x, p2.y - p1.y);
  if (chord === 0 || angle === 0) return [];
  const ux = (p2.x - p1.x) / chord;
  const uy = (p2.y - p1.y) / chord;
  const offset = chord / 2 / Math.tan(angle / 2);
  const cx = (p1.x + p2.x) / 2 - uy * offset;
  const cy = (p1.y + p2.y) / 2 + ux * offset;
  const radius = Math.hypot(p1.x - cx, p1.y - cy);
  const start = Math.atan2(p1.y - cy, p1.x - cx);
  const count = Math.max(1, Math.ceil((Math.abs(angle) / TURN) * SEGMENTS_PER_TURN));
  const points: Point[] = [];
  for (let k = 1; k < count; k++) {
    const a = start + (angle * k) / count;
    points.push({ x: cx + radius * Math.cos(a), y: cy + radius * Math.sin(a) });
  }
  return points;
}

/** A polyline's points with bulged segments as arcs; null when a number is unusable. */
function polylinePoints(vertices: RawPoint[], closed: boolean, scale: number): Point[] | null {
  const corners: Array<{ point: Point; bulge: number }> = [];
  for (const vertex of vertices) {
    if (!finite(vertex.x) || !finite(vertex.y)) return null;
    const bulge = vertex.bulge === undefined ? 0 : vertex.bulge;
    if (!finite(bulge)) return null;
    corners.push({ point: { x: vertex.x * scale, y: vertex.y * scale }, bulge });
  }
  const points: Point[] = [];
  corners.forEach(({ point, bulge }, i) => {
    points.push(point);
    const next = corners[i + 1] ?? (closed ? corners[0] : undefined);
    if (next && bulge !== 0) points.push(...bulgePoints(point, next.point, bulge));
  });
  return points;
}

/** Consecutive repeats removed, and for a ring a last point that repeats the first. */
function withoutRepeats(points: Point[], ring: boolean): Point[] {
  const out: Point[] = [];
  for (const point of points) {
    const last = out.at(-1);
    if (!last || last.x !== point.x || last.y !== point.y) out.push(point);
  }
  while (ring && out.length > 1) {
    const first = out[0] as Point;
    const last = out.at(-1) as Point;
    if (first.x !== last.x || first.y !== last.y) break;
    out.pop();
  }
  return out;
}

function segmentsOf(points: Point[]): DxfLine[] {
  const lines: DxfLine[] = [];
  for (let i = 0; i + 1 < points.length; i++) {
    const a = points[i] as Point;
    const b = points[i + 1] as Point;
    lines.push({ x1: a.x, y1: a.y, x2: b.x, y2: b.y });
  }
  return lines;
}

function readEntities(text: string): { entities: RawEntity[]; header: Record<string, unknown> } {
  if (text.length > MAX_DXF_LENGTH) {
    throw new DxfError(`The file is too large for a DXF detail drawing (more than ${MAX_DXF_LENGTH / 1048576} MB).`);
  }
  if (text.trim() === '') throw new DxfError('The file is empty.');
  let parsed: unknown;
  try {
    parsed = new DxfParser().parseSync(text);
  } catch (error) {
    const detail = error instanceof Error ? error.message : String(error);
    throw new DxfError(`The file is not a readable DXF drawing: ${detail}.`);
  }
  if (typeof parsed !== 'object' || parsed === null) return { entities: [], header: {} };
  const { entities, header } = parsed as { entities?: unknown; header?: unknown };
  return {
    entities: Array.isArray(entities) ? (entities as RawEntity[]) : [],
    header: typeof header === 'object' && header !== null ? (header as Record<string, unknown>) : {},
  };
}

/**
 * Reads a DXF text: closed polylines of at least three points and circles
 * become regions named "DXF Region " and their number, on the given layer;
 * everything else drawable becomes loose segments. Throws `DxfError` for a
 * text that is no DXF; ids are drawn only once the whole file has been read.
 */
export function parseDxf(text: string, layerId = 'layer-1'): DxfImport {
  const { entities, header } = readEntities(text);
  const scale = unitScaleOf(header['$INSUNITS']);
  const outlines: Array<{ name: string; vertices: Point[] }> = [];
  const lines: DxfLine[] = [];
  let unusableEntities = 0;
  let outlineNumber = 1;

  for (const entity of entities) {
    switch (entity.type) {
      case 'LINE': {
        const [a, b] = entity.vertices ?? [];
        if (!a || !b) break;
        if (!finite(a.x) || !finite(a.y) || !finite(b.x) || !finite(b.y)) {
          unusableEntities++;
          break;
        }
        lines.push({ x1: a.x * scale, y1: a.y * scale, x2: b.x * scale, y2: b.y * scale });
        break;
      }
      case 'LWPOLYLINE':
      case 'POLYLINE': {
        const vertices = entity.vertices ?? [];
        if (vertices.length < 2) {
          outlineNumber++;
          break;
        }
        const closed = entity.shape === true;
        const points = polylinePoints(vertices, closed, scale);
        if (!points) {
          unusableEntities++;
          outlineNumber++;
          break;
        }
        const cleaned = withoutRepeats(points, closed);
        if (closed && cleaned.length >= 3) outlines.push({ name: `DXF Region ${outlineNumber}`, vertices: cleaned });
        else lines.push(...segmentsOf(cleaned));
        outlineNumber++;
        break;
      }
      case 'CIRCLE': {
        const { center, radius } = entity;
        if (!center || !finite(center.x) || !finite(center.y) || !finite(radius)) {
          unusableEntities++;
          outlineNumber++;
          break;
        }
        if (radius > 0) {
          const vertices: Point[] = [];
          for (let j = 0; j < SEGMENTS_PER_TURN; j++) {
            const angle = (TURN * j) / SEGMENTS_PER_TURN;
            vertices.push({
              x: (center.x + radius * Math.cos(angle)) * scale,
              y: (center.y + radius * Math.sin(angle)) * scale,
            });
          }
          outlines.push({ name: `DXF Region ${outlineNumber}`, vertices });
        }
        outlineNumber++;
        break;
      }
      case 'ARC': {
        const { center, radius, startAngle, endAngle } = entity;
        if (!center || !finite(center.x) || !finite(center.y) || !finite(radius)) {
          unusableEntities++;
          break;
        }
        if (!finite(startAngle) || !finite(endAngle)) {
          unusableEntities++;
          break;
        }
        if (radius <= 0) break;
        const start = reduceAngle(startAngle);
        let end = reduceAngle(endAngle);
        if (end <= start) end += TURN;
        const count = Math.max(8, Math.round((SEGMENTS_PER_TURN * (end - start)) / TURN));
        const step = (end - start) / count;
        const cx = center.x;
        const cy = center.y;
        const at = (angle: number): Point => ({
          x: (cx + radius * Math.cos(angle)) * scale,
          y: (cy + radius * Math.sin(angle)) * scale,
        });
        for (let j = 0; j < count; j++) {
          const a = at(start + j * step);
          const b = at(start + (j + 1) * step);
          lines.push({ x1: a.x, y1: a.y, x2: b.x, y2: b.y });
        }
        break;
      }
      default:
        break;
    }
  }

  const regions: Region[] = outlines.map(({ name, vertices }) => ({
    id: nextRegionId(),
    name,
    materialId: DXF_MATERIAL_ID,
    vertices,
    layerId,
  }));
  return { regions, lines, unusableEntities, unitScale: scale };
}

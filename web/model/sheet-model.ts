// Paper sheets: the records stored in a project's `sheets` list and the paper
// table (their ids come from the page-wide counters of ids.ts). Sheet
// coordinates are millimetres from the paper's top-left corner, y down.
import { nextSheetId } from './ids';

export interface PaperSize {
  width: number;
  height: number;
}

/** Landscape sizes in mm, in the order the paper-size list shows them. */
export const paperSizes = {
  A4: { width: 297, height: 210 },
  A3: { width: 420, height: 297 },
  A2: { width: 594, height: 420 },
} as const satisfies Record<string, PaperSize>;

export type PaperSizeKey = keyof typeof paperSizes;
export const paperSizeKeys: readonly PaperSizeKey[] = ['A4', 'A3', 'A2'];

export type SheetOrientation = 'landscape' | 'portrait';

export interface SheetViewport {
  id: string;
  x: number;
  y: number;
  width: number;
  height: number;
  /** The model point (mm, y up) shown at the viewport's centre. */
  modelCenter: { x: number; y: number };
  /** Sheet millimetres per model millimetre. */
  modelScale: number;
  showGeometry: boolean;
  showMaterialFills?: boolean;
  showMesh: boolean;
  showTemperatureMap: boolean;
  showIsotherms: boolean;
  showFlux: boolean;
  showBCs: boolean;
  showBorder: boolean;
}

/** What a viewport shows when it is drawn: the drawing, the solved field and the conditions, framed. */
export const newViewportShows: Readonly<
  Omit<SheetViewport, 'id' | 'x' | 'y' | 'width' | 'height' | 'modelCenter' | 'modelScale'>
> = {
  showGeometry: true,
  showMaterialFills: true,
  showMesh: false,
  showTemperatureMap: true,
  showIsotherms: true,
  showFlux: false,
  showBCs: true,
  showBorder: true,
};

export interface TextAnnotationData {
  text: string;
  fontSize: number;
  bold: boolean;
  color: string;
}

export interface DimensionAnnotationData {
  x2: number;
  y2: number;
  offset: number;
  /** Replaces the measured label when present. */
  text?: string;
}

export interface ArrowAnnotationData {
  x2: number;
  y2: number;
  label: string;
}

export interface TableAnnotationData {
  tableType: 'results' | 'materials';
}

export interface LegendAnnotationData {
  legendType: 'materials' | 'temperature' | 'boundary';
}

interface AnnotationBase<T extends string, D> {
  id: string;
  type: T;
  /** Top-left corner of a text, table or legend; start point of a dimension or arrow. */
  x: number;
  y: number;
  data: D;
}

export type TextAnnotation = AnnotationBase<'text', TextAnnotationData>;
export type DimensionAnnotation = AnnotationBase<'dimension', DimensionAnnotationData>;
export type ArrowAnnotation = AnnotationBase<'arrow', ArrowAnnotationData>;
export type TableAnnotation = AnnotationBase<'table', TableAnnotationData>;
export type LegendAnnotation = AnnotationBase<'legend', LegendAnnotationData>;
export type Annotation = TextAnnotation | DimensionAnnotation | ArrowAnnotation | TableAnnotation | LegendAnnotation;
export type AnnotationType = Annotation['type'];

export interface TitleBlock {
  company: string;
  project: string;
  author: string;
  date: string;
  scale: string;
  drawingNumber: string;
}

export interface Sheet {
  id: string;
  name: string;
  /** A key of `paperSizes`; any other value is kept as stored and measured as A4. */
  paperSize: string;
  /** Anything other than "portrait" is measured as landscape. */
  orientation: string;
  viewports: SheetViewport[];
  annotations: Annotation[];
  titleBlock: TitleBlock | null;
}

/** An empty landscape A4 sheet with no title block, under the given id. */
export function emptySheet(id: string): Sheet {
  return {
    id,
    name: 'Sheet 1',
    paperSize: 'A4',
    orientation: 'landscape',
    viewports: [],
    annotations: [],
    titleBlock: null,
  };
}

export function createDefaultSheet(): Sheet {
  return emptySheet(nextSheetId());
}

/** A new title block: the project's version as its project text, today's UTC date. */
export function createDefaultTitleBlock(projectVersion: string, now: Date = new Date()): TitleBlock {
  const year = String(now.getUTCFullYear()).padStart(4, '0');
  const month = String(now.getUTCMonth() + 1).padStart(2, '0');
  const day = String(now.getUTCDate()).padStart(2, '0');
  return {
    company: '',
    project: projectVersion,
    author: '',
    date: `${year}-${month}-${day}`,
    scale: '1:1',
    drawingNumber: '',
  };
}

function isPaperSizeKey(key: string): key is PaperSizeKey {
  return Object.prototype.hasOwnProperty.call(paperSizes, key);
}

export function getPaperDimensions(sheet: Pick<Sheet, 'paperSize' | 'orientation'>): PaperSize {
  const size = isPaperSizeKey(sheet.paperSize) ? paperSizes[sheet.paperSize] : paperSizes.A4;
  return sheet.orientation === 'portrait'
    ? { width: size.height, height: size.width }
    : { width: size.width, height: size.height };
}

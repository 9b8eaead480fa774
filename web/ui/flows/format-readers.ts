// The readers of the exchange formats as the file flows reach them: loaded
// on first use, so the page starts without their modules.
import type { Project, Region } from '../../model/project';

export interface FormatReaders {
  /** A THERM XML model as a project (the reader draws ids of its own). */
  readThmx(text: string): Promise<Project>;
  /** The closed outlines of a DXF drawing as regions on the given layer, and how many entities it could not use. */
  readDxfRegions(text: string, layerId: string): Promise<{ regions: Region[]; unusableEntities: number }>;
}

export const formatReaders: FormatReaders = {
  readThmx: async (text) => (await import('../../io/thmx-import')).parseThmx(text),
  readDxfRegions: async (text, layerId) => {
    const [{ drawingImport }, { readDxfAside }] = await Promise.all([
      import('../../io/dxf'),
      import('../../io/dxf-reading'),
    ]);
    const { regions, unusableEntities } = drawingImport(await readDxfAside(text), layerId);
    return { regions, unusableEntities };
  },
};

// The File menu entries of the exchange formats, each loading its flow module
// on first use so that the page starts without the readers and writers.
import type { Editor } from '../../model/editor';

export type ExchangeEntry =
  'btn-import-thmx' | 'btn-import-dxf' | 'btn-import-dwg' | 'btn-export-thmx' | 'btn-export-dxf';

export function exchangeMenuActions(editor: Editor): Record<ExchangeEntry, () => Promise<void>> {
  const thmx = () => import('./thmx-flows');
  const dxf = () => import('./dxf-flows');
  return {
    'btn-import-thmx': async () => (await thmx()).runImportThmx(editor),
    'btn-import-dxf': async () => (await dxf()).runImportDxf(editor),
    'btn-import-dwg': async () => (await dxf()).runImportDwg(editor),
    'btn-export-thmx': async () => (await thmx()).runExportThmx(editor),
    'btn-export-dxf': async () => (await dxf()).runExportDxf(editor),
  };
}

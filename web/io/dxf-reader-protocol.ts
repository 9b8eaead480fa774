// The one request and the two answers between the page and the DXF reading
// worker, and the worker's side of it.
import { readDxfDrawing, type DxfDrawing } from './dxf-drawing';
import { DxfError } from './dxf-error';

export interface DxfReaderRequest {
  text: string;
}

export type DxfReaderReply =
  { type: 'drawing'; drawing: DxfDrawing } | { type: 'fault'; key: string; params: readonly string[] };

/** The worker's answer to a message: the drawing, or why it was refused. */
export function answerDxfRequest(data: unknown): DxfReaderReply {
  const text = typeof data === 'object' && data !== null ? (data as Partial<DxfReaderRequest>).text : undefined;
  if (typeof text !== 'string') return { type: 'fault', key: 'dxf.readerStopped', params: ['no text was given'] };
  try {
    return { type: 'drawing', drawing: readDxfDrawing(text) };
  } catch (error) {
    if (error instanceof DxfError) return { type: 'fault', key: error.key, params: [...error.params] };
    return { type: 'fault', key: 'dxf.readerStopped', params: [String(error)] };
  }
}

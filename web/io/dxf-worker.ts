// The DXF reading worker: reads one drawing's text and answers with the
// drawing or with why it was refused. The page ends it after its answer, or
// when it takes longer than the page lets it (dxf-reading.ts).
import { answerDxfRequest } from './dxf-reader-protocol';

const scope = self as unknown as DedicatedWorkerGlobalScope;

scope.addEventListener('message', (event: MessageEvent<unknown>) => {
  scope.postMessage(answerDxfRequest(event.data));
});

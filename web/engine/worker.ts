// The analysis worker: a module worker that runs the engine on the page's
// requests (see worker-protocol.ts). It starts loading the engine at once and
// lives as long as the page.
import * as mesher from './mesh';
import { createRequestHandler } from './worker-requests';
import { workerEngine } from './worker-engine';

const scope = self as unknown as DedicatedWorkerGlobalScope;

const handler = createRequestHandler(workerEngine(mesher), (reply, transfer) =>
  scope.postMessage(reply, transfer ?? []),
);

scope.addEventListener('message', (event: MessageEvent<unknown>) => {
  void handler.handle(event.data);
});

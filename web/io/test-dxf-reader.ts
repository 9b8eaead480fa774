// For tests of the flows that read drawings, where no module worker can be
// started: a stand-in for the DXF reading worker that answers on the same
// thread with the reader the worker runs.
import { answerDxfRequest } from './dxf-reader-protocol';

type Listener = (event: MessageEvent) => void;

/** Takes the place of the page's `Worker` (vi.stubGlobal('Worker', InThreadDxfWorker)). */
export class InThreadDxfWorker {
  private readonly listeners: Listener[] = [];
  private ended = false;

  addEventListener(type: string, listener: Listener): void {
    if (type === 'message') this.listeners.push(listener);
  }

  postMessage(message: unknown): void {
    const answer = answerDxfRequest(message);
    queueMicrotask(() => {
      if (this.ended) return;
      for (const listener of this.listeners) listener({ data: answer } as MessageEvent);
    });
  }

  terminate(): void {
    this.ended = true;
  }
}

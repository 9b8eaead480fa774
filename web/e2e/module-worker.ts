// The test-only page's module worker: runs a test's function (sent as its
// source) with `korvelModule` and the test's argument, off the interface
// thread as the analysis worker runs the engine, and answers with its value
// or its failure.
import { korvelModule } from './modules';

interface WorkerJob {
  source: string;
  arg: unknown;
}

type TestFunction = (load: typeof korvelModule, arg: unknown) => unknown;

self.onmessage = async (event: MessageEvent<WorkerJob>) => {
  try {
    const run = new Function(`return (${event.data.source});`)() as TestFunction;
    self.postMessage({ ok: true, value: await run(korvelModule, event.data.arg) });
  } catch (error) {
    self.postMessage({ ok: false, message: String((error instanceof Error && error.stack) || error) });
  }
};

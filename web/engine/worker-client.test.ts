import { expect, it } from 'vitest';
import { AnalysisWorkerClient, type WorkerPort } from './worker-client';

it('answers requests made after the worker died at once, so no button waits for good', async () => {
  const errorListeners: ((e: Event) => void)[] = [];
  const posted: unknown[] = [];
  const port: WorkerPort = {
    postMessage: (message) => void posted.push(message),
    addEventListener: (type: 'message' | 'error', listener: (e: never) => void) => {
      if (type === 'error') errorListeners.push(listener as (e: Event) => void);
    },
  };
  const client = new AnalysisWorkerClient(port);
  errorListeners.forEach((l) => l({ message: 'worker script failed to load' } as ErrorEvent));
  const reply = await client.request({ type: 'mesh', regions: [] });
  expect(reply).toMatchObject({ type: 'error', message: 'Analysis worker failed: worker script failed to load' });
  expect(posted).toEqual([]);
  expect(client.outstanding).toBe(0);
});

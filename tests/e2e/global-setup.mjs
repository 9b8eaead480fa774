// Starts the built page's server once for every worker; its address reaches
// the workers through the environment.
import { startBuiltServer } from './serve-built.mjs';

export default async function globalSetup() {
  const { server, url } = await startBuiltServer();
  process.env.KORVEL_E2E_URL = url;
  return () => server.close();
}

// Processor use of the program sitting idle on an empty project, in percent
// of one core: the built page (dist/) in headless Chromium, and the desktop
// window (build/native/src/korvel) under Xvfb. Each is started with its own
// profile and data folders, left to settle after start-up, then the CPU time
// of all its processes (Chromium's browser, renderer and GPU processes; the
// program and its WebKit processes) is read from /proc before and after
// IDLE_SECONDS without any input.
// Usage: node scripts/bench-idle-cpu.mjs [native build folder, default build/native]
/* global document -- the waits run in the page */
import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, mkdirSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { setTimeout as delay } from 'node:timers/promises';
import { chromium } from 'playwright-core';
import { preview } from 'vite';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const IDLE_SECONDS = Number(process.env.IDLE_SECONDS ?? 20);
/** Start-up work (module loading, the GPU layer, the first frames) is over by then. */
const SETTLE_SECONDS = Number(process.env.SETTLE_SECONDS ?? 10);
const TICKS = Number(execFileSync('getconf', ['CLK_TCK']).toString().trim()) || 100;

/** pid → { ppid, ticks (user + system), name } of every process readable now. */
function processTable() {
  const table = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      // The name may hold spaces and parentheses: the fields start after the last ')'.
      const close = stat.lastIndexOf(')');
      const name = stat.slice(stat.indexOf('(') + 1, close);
      const fields = stat.slice(close + 2).split(' ');
      table.set(Number(entry), { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]), name });
    } catch {
      // Gone between the listing and the read.
    }
  }
  return table;
}

function descendants(table, rootPid) {
  const found = new Set([rootPid]);
  let grew = true;
  while (grew) {
    grew = false;
    for (const [pid, p] of table) {
      if (!found.has(pid) && found.has(p.ppid)) {
        found.add(pid);
        grew = true;
      }
    }
  }
  return found;
}

/** The kind of a process, for the breakdown: Chromium's --type, else its name. */
function kindOf(pid, name) {
  try {
    // Chromium rewrites its command lines, joining the arguments with blanks.
    const type = /--type=(\S+)/.exec(readFileSync(`/proc/${pid}/cmdline`, 'utf8'));
    if (type) return type[1];
  } catch {
    // Gone: its name will do.
  }
  return name;
}

/**
 * CPU use over `seconds` of the processes under `rootPid` (itself included
 * when `withRoot`), in percent of one core, in total and per kind. Processes
 * started during the window count from zero.
 */
async function idleUse(rootPid, seconds, { withRoot = true, only = () => true } = {}) {
  const pick = (table) => {
    const pids = descendants(table, rootPid);
    if (!withRoot) pids.delete(rootPid);
    return [...pids].filter((pid) => only(table.get(pid)));
  };
  const before = processTable();
  const start = process.hrtime.bigint();
  await delay(seconds * 1000);
  const after = processTable();
  const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
  const byKind = new Map();
  let total = 0;
  for (const pid of pick(after)) {
    const now = after.get(pid);
    const used = now.ticks - (before.get(pid)?.ticks ?? 0);
    const percent = (100 * used) / TICKS / elapsed;
    total += percent;
    const kind = kindOf(pid, now.name);
    byKind.set(kind, (byKind.get(kind) ?? 0) + percent);
  }
  return { total, byKind, elapsed };
}

function report(title, use) {
  const parts = [...use.byKind].sort((a, b) => b[1] - a[1]).map(([kind, p]) => `${kind} ${p.toFixed(1)} %`);
  console.log(`${title}: ${use.total.toFixed(1)} % of one core over ${use.elapsed.toFixed(1)} s (${parts.join(', ')})`);
}

async function chromiumIdle() {
  if (!existsSync(join(root, 'dist/index.html'))) throw new Error('dist/ is missing: build it with make web');
  const server = await preview({
    configFile: join(root, 'vite.config.ts'),
    logLevel: 'warn',
    preview: { host: '127.0.0.1', port: 0, strictPort: false },
  });
  const profile = mkdtempSync(join(tmpdir(), 'korvel-idle-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-background-networking', '--disable-component-update', '--no-first-run'],
    viewport: { width: 1280, height: 800 },
  });
  try {
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(`http://127.0.0.1:${server.httpServer.address().port}/`);
    // Started: the GPU layer's canvas stands in the canvas box, or the page said it draws without it.
    await page.waitForFunction(
      () =>
        document.querySelector('#canvas-container > canvas.gpu-mesh-layer') ||
        /without the GPU/.test(document.getElementById('status-message')?.textContent ?? ''),
      null,
      { timeout: 120000 },
    );
    await delay(SETTLE_SECONDS * 1000);
    // Every Chromium process is a descendant of this one; the server runs in it, and is left out.
    report('Chromium, empty project, idle', await idleUse(process.pid, IDLE_SECONDS, { withRoot: false }));
  } finally {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
    await server.close();
  }
}

async function waitFor(check, what, seconds = 120) {
  const until = Date.now() + seconds * 1000;
  for (;;) {
    const value = check();
    if (value) return value;
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`);
    await delay(200);
  }
}

async function desktopIdle(nativeDir) {
  const program = resolve(root, nativeDir, 'src/korvel');
  if (!existsSync(program)) {
    console.log(`desktop window: skipped, ${program} is missing (make native)`);
    return;
  }
  const home = mkdtempSync(join(tmpdir(), 'korvel-idle-desktop-'));
  const runtime = join(home, 'runtime');
  mkdirSync(runtime);
  chmodSync(runtime, 0o700);
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: join(home, 'config'),
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_STATE_HOME: join(home, 'state'),
    XDG_RUNTIME_DIR: runtime,
  };
  const displayFile = join(home, 'display');
  const xvfb = spawn(
    'xvfb-run',
    [
      '-a',
      '-s',
      '-screen 0 1600x1000x24',
      'sh',
      '-c',
      `echo "$DISPLAY $XAUTHORITY" > "${displayFile}"; exec "$0"`,
      program,
    ],
    { env, stdio: 'ignore', detached: true },
  );
  try {
    const [display, xauthority] = await waitFor(
      () => existsSync(displayFile) && readFileSync(displayFile, 'utf8').trim().split(' '),
      'the Xvfb display',
    );
    const xEnv = { ...env, DISPLAY: display, XAUTHORITY: xauthority };
    await waitFor(() => {
      try {
        return execFileSync('xdotool', ['search', '--name', 'Korvel'], {
          env: xEnv,
          stdio: ['ignore', 'pipe', 'ignore'],
        })
          .toString()
          .trim();
      } catch {
        return '';
      }
    }, 'the Korvel window');
    const korvel = await waitFor(() => {
      const table = processTable();
      return [...descendants(table, xvfb.pid)].find((pid) => table.get(pid)?.name === 'korvel');
    }, 'the korvel process');
    await waitFor(() => {
      const table = processTable();
      return [...descendants(table, korvel)].some((pid) => /WebKitWebProces/.test(table.get(pid)?.name ?? ''));
    }, 'its web process');
    await delay(SETTLE_SECONDS * 1000);
    report('desktop window, empty project, idle', await idleUse(korvel, IDLE_SECONDS));
  } finally {
    try {
      process.kill(-xvfb.pid, 'SIGTERM');
    } catch {
      // Already gone.
    }
    await waitFor(() => xvfb.exitCode !== null || xvfb.signalCode !== null, 'the desktop run to end', 30).catch(
      () => {},
    );
    rmSync(home, { recursive: true, force: true });
  }
}

let status = 0;
for (const [name, run] of [
  ['Chromium', () => chromiumIdle()],
  ['desktop', () => desktopIdle(process.argv[2] ?? 'build/native')],
]) {
  try {
    await run();
  } catch (error) {
    console.error(`${name}: ${error instanceof Error ? error.message : error}`);
    status = 1;
  }
}
process.exit(status);

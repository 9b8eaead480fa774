// Mutated DXF drawings through the page's DXF import in headless Chromium:
// the examples' own DXF exports and two drawings written by ezdxf (R2010 and
// R12, whose polylines are POLYLINE, VERTEX and SEQEND records), mutated by
// byte, line and token changes from a fixed seed. Each variant is read in the
// page's DXF worker with a time limit; an accepted drawing is imported into a
// new project as Import DXF does it, saved, reopened and saved again.
// Reports hangs (the limit reached), uncaught errors, refusals, accepted
// drawings and failed or changed reopenings; exits 1 unless there are no
// hangs, no uncaught errors and no failed reopenings.
// Usage: node scripts/bench-dxf-mutations.mjs [variants] [seed]
/* global window, fetch, performance -- the page's part runs in the page */
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startBenchBrowser } from './bench-browser.mjs';

const VARIANTS = Number(process.argv[2] ?? 3000);
const SEED = Number(process.argv[3] ?? 23);
const TIME_LIMIT_MS = 10_000;
const BATCH = 50;
const EXAMPLES = [
  'wall-section.korv.json',
  'window-frame.korv.json',
  'balcony-thermal-bridge.korv.json',
  'steel-stud-wall.korv.json',
];

// The system's own Python carries ezdxf.
const EZDXF_DRAWING = `
import ezdxf, sys
for version, path in (("R2010", sys.argv[1]), ("R12", sys.argv[2])):
    doc = ezdxf.new(version)
    doc.header["$INSUNITS"] = 4
    msp = doc.modelspace()
    msp.add_line((0, 0), (300, 0))
    msp.add_circle((150, 120), 40)
    msp.add_arc((0, 0), 80, 10, 250)
    msp.add_text("wall", dxfattribs={"height": 5}).set_placement((10, 10))
    if version == "R12":
        msp.add_polyline2d([(0, 0), (300, 0), (300, 200), (0, 200)], close=True)
        msp.add_polyline2d([(400, 0), (500, 0), (500, 50)])
    else:
        msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (300, 0), (300, 200), (0, 200)], format="xyseb", close=True)
        msp.add_lwpolyline([(400, 0), (500, 0), (500, 50)])
    block = doc.blocks.new(name="BOLT")
    block.add_circle((0, 0), 3)
    msp.add_blockref("BOLT", (50, 50))
    doc.saveas(path)
`;

/** The seeded generator the variants are drawn from (mulberry32). */
function generator(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// Tokens a damaged or hostile drawing may hold where others belong.
const TOKENS = [
  '0',
  '2',
  '8',
  '10',
  '20',
  '40',
  '42',
  '70',
  '90',
  '-1',
  '',
  'SECTION',
  'ENDSEC',
  'ENTITIES',
  'HEADER',
  'BLOCKS',
  'EOF',
  'POLYLINE',
  'VERTEX',
  'VEjTEX',
  'SEQEND',
  'LWPOLYLINE',
  'LINE',
  'CIRCLE',
  'ARC',
  '$INSUNITS',
  '19',
  '20',
  '30000000',
  '1000000000',
  '9'.repeat(400),
  '1e308',
  '-1e308',
  '1e290',
  '1e999',
  'nan',
  'Infinity',
  '0x10',
  '1e-320',
  '3e17',
];

function mutate(text, random) {
  const pick = (list) => list[Math.floor(random() * list.length)];
  const lines = text.split('\n');
  const line = () => Math.floor(random() * lines.length);
  const kind = pick(['byte', 'byte', 'line', 'line', 'token', 'token', 'number', 'cut']);
  switch (kind) {
    case 'byte': {
      const at = Math.floor(random() * text.length);
      const ch = String.fromCharCode(Math.floor(random() * 128));
      const how = pick(['replace', 'insert', 'delete']);
      if (how === 'insert') return text.slice(0, at) + ch + text.slice(at);
      return text.slice(0, at) + (how === 'replace' ? ch : '') + text.slice(at + 1);
    }
    case 'line': {
      const at = line();
      const how = pick(['delete', 'repeat', 'swap']);
      if (how === 'delete') lines.splice(at, 1);
      else if (how === 'repeat') lines.splice(at, 0, ...lines.slice(at, at + 1 + Math.floor(random() * 6)));
      else [lines[at], lines[at + 1]] = [lines[at + 1] ?? '', lines[at]];
      return lines.join('\n');
    }
    case 'token':
      lines[line()] = pick(TOKENS);
      return lines.join('\n');
    case 'number': {
      // A value line of a number: made extreme, or its entity's name damaged.
      const numeric = lines.map((l, i) => (/^\s*-?\d/.test(l) && i % 2 === 1 ? i : -1)).filter((i) => i >= 0);
      if (numeric.length) lines[pick(numeric)] = pick(TOKENS.slice(-12));
      return lines.join('\n');
    }
    default:
      return text.slice(0, Math.floor(random() * text.length));
  }
}

/** In the page: reads each text in the DXF worker and, when accepted, imports, saves, reopens and saves again. */
async function readVariants({ texts, timeLimitMs }) {
  const [{ readDxfAside }, { drawingImport }, { addImportedDrawing }, { Editor }, files] = await Promise.all([
    import('/io/dxf-reading.ts'),
    import('/io/dxf.ts'),
    import('/ui/flows/dxf-flows.ts'),
    import('/model/editor.ts'),
    import('/io/project-file.ts'),
  ]);
  const outcomes = [];
  for (const text of texts) {
    const start = performance.now();
    let drawing;
    try {
      drawing = await readDxfAside(text, { timeLimitMs });
    } catch (error) {
      const key = error?.key;
      const ms = performance.now() - start;
      if (key === 'dxf.timedOut') outcomes.push({ kind: 'hang', ms });
      else if (!key || key === 'dxf.readerStopped') outcomes.push({ kind: 'uncaught', ms, detail: String(error) });
      else outcomes.push({ kind: 'refused', ms, key });
      continue;
    }
    const ms = performance.now() - start;
    try {
      const editor = new Editor();
      addImportedDrawing(editor, drawingImport(drawing, editor.project.activeLayerId), 'DXF');
      const saved = files.projectSaveText(editor.project);
      let reopened;
      try {
        reopened = files.readProjectText(saved).project;
      } catch (error) {
        outcomes.push({ kind: 'reopen-failed', ms, detail: String(error) });
        continue;
      }
      const same = files.projectSaveText(reopened) === saved;
      outcomes.push({ kind: same ? 'accepted' : 'reopen-changed', ms, regions: drawing.outlines.length });
    } catch (error) {
      outcomes.push({ kind: 'uncaught', ms, detail: `import: ${String(error)}` });
    }
  }
  return outcomes;
}

async function exampleExports() {
  const [{ readProjectText }, { exportDxf }] = await Promise.all([
    import('/io/project-file.ts'),
    import('/io/dxf-export.ts'),
  ]);
  const texts = [];
  for (const name of window.korvelExamples) {
    const { project } = readProjectText(await (await fetch(`/examples/${name}`)).text());
    texts.push(exportDxf(project, null));
  }
  return texts;
}

const scratch = mkdtempSync(join(tmpdir(), 'korvel-dxf-mutations-'));
const ezdxfFiles = [join(scratch, 'ezdxf-r2010.dxf'), join(scratch, 'ezdxf-r12.dxf')];
execFileSync('/usr/bin/python3', ['-c', EZDXF_DRAWING, ...ezdxfFiles]);

const { launchBrowser, openPage, closeServer } = await startBenchBrowser();
const context = await launchBrowser();
let status = 0;
try {
  const { page, consoleErrors } = await openPage(context, '/e2e.html');
  await page.evaluate((names) => (window.korvelExamples = names), EXAMPLES);
  const bases = [
    ...(await page.evaluate(exampleExports)).map((text, i) => ({ name: `${EXAMPLES[i]} exported`, text })),
    ...ezdxfFiles.map((path) => ({ name: path.split('/').pop(), text: readFileSync(path, 'utf8') })),
  ];
  // The unmutated drawings first: each must be accepted and reopen alike.
  const plain = await page.evaluate(readVariants, { texts: bases.map((b) => b.text), timeLimitMs: TIME_LIMIT_MS });
  console.log(`DXF mutation run: ${VARIANTS} variants, seed ${SEED}, time limit ${TIME_LIMIT_MS / 1000} s each`);
  bases.forEach((base, i) => {
    console.log(`  base ${base.name} (${base.text.length} bytes): ${plain[i].kind}, ${plain[i].regions ?? 0} regions`);
    if (plain[i].kind !== 'accepted') status = 1;
  });

  const random = generator(SEED);
  const variants = [];
  for (let i = 0; i < VARIANTS; i++) {
    let text = bases[i % bases.length].text;
    const changes = 1 + Math.floor(random() * 3);
    for (let k = 0; k < changes; k++) text = mutate(text, random);
    variants.push(text);
  }
  const counts = { hang: 0, uncaught: 0, refused: 0, accepted: 0, 'reopen-failed': 0, 'reopen-changed': 0 };
  const refusals = {};
  const times = [];
  const examples = [];
  const started = performance.now();
  for (let i = 0; i < variants.length; i += BATCH) {
    const outcomes = await page.evaluate(readVariants, {
      texts: variants.slice(i, i + BATCH),
      timeLimitMs: TIME_LIMIT_MS,
    });
    outcomes.forEach((outcome, k) => {
      counts[outcome.kind]++;
      times.push(outcome.ms);
      if (outcome.kind === 'refused') refusals[outcome.key] = (refusals[outcome.key] ?? 0) + 1;
      if (!['refused', 'accepted'].includes(outcome.kind) && examples.length < 5) {
        examples.push(`variant ${i + k}: ${outcome.kind} ${outcome.detail ?? ''}`);
      }
    });
  }
  const seconds = (performance.now() - started) / 1000;
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))].toFixed(1);
  console.log(`  hangs: ${counts.hang}`);
  console.log(`  uncaught errors: ${counts.uncaught}`);
  console.log(
    `  refused with a DXF error: ${counts.refused} (${Object.entries(refusals)
      .map(([key, n]) => `${key} ${n}`)
      .join(', ')})`,
  );
  console.log(`  accepted, saved and reopened to the same text: ${counts.accepted}`);
  console.log(`  accepted but failed to reopen: ${counts['reopen-failed']}`);
  console.log(`  accepted but reopened to another text: ${counts['reopen-changed']}`);
  console.log(
    `  read time per variant (worker start included): median ${at(0.5)} ms, 99th ${at(0.99)} ms, max ${at(1)} ms`,
  );
  console.log(`  ${seconds.toFixed(1)} s in all`);
  for (const line of examples) console.log(`  ${line}`);
  if (consoleErrors.length) console.log(`  console errors: ${consoleErrors.slice(0, 5).join(' | ')}`);
  if (counts.hang || counts.uncaught || counts['reopen-failed'] || counts['reopen-changed'] || consoleErrors.length) {
    status = 1;
  }
} catch (error) {
  console.error(error);
  status = 1;
} finally {
  await context.close();
  await closeServer();
  rmSync(scratch, { recursive: true, force: true });
}
process.exit(status);

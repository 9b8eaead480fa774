// Page benchmarks of the exchange formats in headless Chromium on the Vite
// dev server: reading a THMX model of 2,000 polygons (with 2,500 boundary
// segments, 500 of them without a polygon id) and a DXF drawing of 20,000
// entities, and writing both formats for the read model.
// Usage: node scripts/bench-exchange.mjs
/* global performance -- the benchmark bodies run in the page */
import { startBenchBrowser } from './bench-browser.mjs';

const { launchBrowser, openPage, closeServer } = await startBenchBrowser();

async function exchangeBench({ rounds }) {
  const [{ readThmx }, { exportThmx }, { parseDxf }, { exportDxf }] = await Promise.all([
    import('/io/thmx-import.ts'),
    import('/io/thmx-export.ts'),
    import('/io/dxf.ts'),
    import('/io/dxf-export.ts'),
  ]);
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const time = (fn) => {
    const times = [];
    let result;
    for (let i = 0; i < rounds; i++) {
      const start = performance.now();
      result = fn();
      times.push(performance.now() - start);
    }
    return { ms: median(times), result };
  };

  // 2,000 tiles of 10 mm in 50 columns, ten materials, a condition on every bottom edge.
  const columns = 50;
  const rows = 40;
  const lines = [
    '<?xml version="1.0"?>',
    '<THERM-XML xmlns="http://windows.lbl.gov">',
    '<Units>SI</Units>',
    '<Materials>',
  ];
  for (let m = 0; m < 10; m++) lines.push(`<Material Name="Material ${m}" Type="0" Conductivity="${0.1 + m}" />`);
  lines.push('</Materials>', '<BoundaryConditions>');
  lines.push('<BoundaryCondition Name="Bottom" Type="1" H="8" Temperature="20" ConvectionFlag="1" />');
  lines.push('<BoundaryCondition Name="Left" Type="1" H="25" Temperature="0" ConvectionFlag="1" />');
  lines.push('</BoundaryConditions>', '<Polygons>');
  const corners = (x, y) => [
    [x, y],
    [x + 10, y],
    [x + 10, y + 10],
    [x, y + 10],
  ];
  for (let j = 0; j < rows; j++) {
    for (let i = 0; i < columns; i++) {
      const id = j * columns + i + 1;
      lines.push(`<Polygon ID="${id}" Material="Material ${id % 10}" NSides="4" Type="1" units="mm">`);
      corners(i * 10, j * 10).forEach(([x, y], k) => lines.push(`<Point index="${k}" x="${x}" y="${y}" />`));
      lines.push('</Polygon>');
    }
  }
  lines.push('</Polygons>', '<Boundaries>');
  let segment = 0;
  for (let j = 0; j < rows; j++) {
    for (let i = 0; i < columns; i++) {
      const id = j * columns + i + 1;
      lines.push(`<BCPolygon ID="${++segment}" BC="Bottom" PolygonID="${id}" units="mm">`);
      lines.push(`<Point x="${i * 10}" y="${j * 10}" /><Point x="${i * 10 + 10}" y="${j * 10}" />`, '</BCPolygon>');
    }
  }
  for (let k = 0; k < 500; k++) {
    const j = k % rows;
    lines.push(`<BCPolygon ID="${++segment}" BC="Left" units="mm">`);
    lines.push(`<Point x="0" y="${j * 10 + 10}" /><Point x="0" y="${j * 10}" />`, '</BCPolygon>');
  }
  lines.push('</Boundaries>', '</THERM-XML>');
  const thmxText = lines.join('\n');
  const thmx = time(() => readThmx(thmxText));
  const project = thmx.result.project;
  const thmxOut = time(() => exportThmx(project));

  // 20,000 entities: 10,000 closed squares, 5,000 lines, 2,500 circles, 2,500 arcs.
  const groups = [
    '0',
    'SECTION',
    '2',
    'HEADER',
    '9',
    '$INSUNITS',
    '70',
    '4',
    '0',
    'ENDSEC',
    '0',
    'SECTION',
    '2',
    'ENTITIES',
  ];
  for (let k = 0; k < 10000; k++) {
    const x = (k % 100) * 12;
    const y = Math.floor(k / 100) * 12;
    groups.push('0', 'LWPOLYLINE', '8', '0', '90', '4', '70', '1');
    for (const [px, py] of corners(x, y)) groups.push('10', String(px), '20', String(py));
  }
  for (let k = 0; k < 5000; k++) groups.push('0', 'LINE', '8', '0', '10', `${k}`, '20', '0', '11', `${k}`, '21', '5');
  for (let k = 0; k < 2500; k++) groups.push('0', 'CIRCLE', '8', '0', '10', `${k * 3}`, '20', '-50', '40', '1');
  for (let k = 0; k < 2500; k++) {
    groups.push('0', 'ARC', '8', '0', '10', `${k * 3}`, '20', '-80', '40', '1', '50', '0', '51', '90');
  }
  groups.push('0', 'ENDSEC', '0', 'EOF');
  const dxfText = groups.join('\n');
  const dxf = time(() => parseDxf(dxfText));
  const dxfOut = time(() => exportDxf(project, null));

  return {
    thmx: {
      bytes: thmxText.length,
      ms: thmx.ms,
      regions: project.regions.length,
      unmatched: thmx.result.droppedSegments.filter((s) => s.reason === 'no-matching-edge').length,
    },
    thmxExport: { ms: thmxOut.ms, bytes: thmxOut.result.length },
    dxf: { bytes: dxfText.length, ms: dxf.ms, regions: dxf.result.regions.length, lines: dxf.result.lines.length },
    dxfExport: { ms: dxfOut.ms, bytes: dxfOut.result.length },
  };
}

const context = await launchBrowser();
try {
  const { page } = await openPage(context, '/e2e.html');
  const r = await page.evaluate(exchangeBench, { rounds: 5 });
  const mb = (bytes) => `${(bytes / 1048576).toFixed(1)} MB`;
  console.log('exchange formats in Chromium (median of 5)');
  console.log(
    `  THMX import, 2,000 polygons, 2,500 segments (${mb(r.thmx.bytes)}): ${r.thmx.ms.toFixed(1)} ms` +
      ` (${r.thmx.regions} regions, ${r.thmx.unmatched} unmatched)`,
  );
  console.log(`  THMX export of that model: ${r.thmxExport.ms.toFixed(1)} ms (${mb(r.thmxExport.bytes)})`);
  console.log(
    `  DXF import, 20,000 entities (${mb(r.dxf.bytes)}): ${r.dxf.ms.toFixed(1)} ms` +
      ` (${r.dxf.regions} regions, ${r.dxf.lines} loose segments)`,
  );
  console.log(`  DXF export of the 2,000-polygon model: ${r.dxfExport.ms.toFixed(1)} ms (${mb(r.dxfExport.bytes)})`);
} finally {
  await context.close();
  await closeServer();
}

// Page benchmark in headless Chromium on the Vite dev server: the rebuild of
// the panels on a change notification, for a project of 2,000 regions and
// 50 boundary conditions (each with edges) with one region selected. Reported
// per panel (its own render, then the layout it causes) and for one whole
// notification of the started page, every listener included; median and p90
// over 60 runs.
// Usage: node scripts/bench-panels.mjs
/* global window, document, performance -- the benchmark bodies run in the page */
import { startBenchBrowser } from './bench-browser.mjs';

const { launchBrowser, openPage, closeServer } = await startBenchBrowser();
const RUNS = Number(process.env.RUNS ?? 60);

async function panelBench({ runs }) {
  const [
    { LayersPanel },
    { PropertiesPanel },
    { MaterialsPanel },
    { BoundaryConditionsPanel },
    { createDefaultProject },
  ] = await Promise.all([
    import('/ui/panels/layers-panel.ts'),
    import('/ui/panels/properties-panel.ts'),
    import('/ui/panels/materials-panel.ts'),
    import('/ui/panels/boundary-conditions-panel.ts'),
    import('/model/project.ts'),
  ]);
  const editor = window.__korvelEditor;
  const project = createDefaultProject();
  for (let i = 0; i < 2000; i++) {
    const x = (i % 50) * 12;
    const y = Math.floor(i / 50) * 12;
    project.regions.push({
      id: `r${i + 1}`,
      name: `Region ${i + 1}`,
      materialId: 'wood',
      layerId: `layer-${(i % 4) + 1}`,
      vertices: [
        { x, y },
        { x: x + 10, y },
        { x: x + 10, y: y + 10 },
        { x, y: y + 10 },
      ],
    });
  }
  for (let c = 0; c < 50; c++) {
    project.boundaryConditions.push({
      id: `bc${c + 1}`,
      name: `Condition ${c + 1}`,
      type: 'convective',
      temperature: 20 - c,
      filmCoefficient: 7.69,
      emissivity: 0,
      tag: c % 2 ? 'interior' : 'exterior',
      edges: Array.from({ length: 40 }, (_, k) => ({ regionId: `r${c * 40 + k + 1}`, edgeIndex: k % 4 })),
    });
  }
  editor.replaceProject(project);
  editor.selectRegion('r1000');
  editor.activeBcId = 'bc7';

  const stats = (times) => {
    times.sort((a, b) => a - b);
    return { median: times[Math.floor(times.length / 2)], p90: times[Math.floor(times.length * 0.9)] };
  };
  const time = (fn) => {
    const times = [];
    for (let r = 0; r < runs + 5; r++) {
      const t0 = performance.now();
      fn();
      if (r >= 5) times.push(performance.now() - t0);
    }
    return stats(times);
  };

  // One notification of the started page (the boundary tab shown), every
  // listener and the layout, without and with a change of the conditions;
  // measured first, before the panels below add their listeners.
  const result = {};
  document.querySelector('#tab-bar .tab[data-tab="boundary"]').click();
  result['notify, no change'] = time(() => {
    editor.notifyChange();
    void document.body.offsetHeight;
  });
  let step = 0;
  result['notify, conditions'] = time(() => {
    step++;
    editor.updateProject((draft) => {
      draft.boundaryConditions[step % 50].temperature = step;
    });
    editor.notifyChange();
    void document.body.offsetHeight;
  });

  // Each panel on its own, in a box of the right panel's width on the page.
  const box = document.createElement('div');
  Object.assign(box.style, { position: 'absolute', left: '0', top: '0', width: '280px' });
  document.body.append(box);
  const panels = {
    layers: new LayersPanel(box.appendChild(document.createElement('div')), editor),
    properties: new PropertiesPanel(box.appendChild(document.createElement('div')), editor),
    materials: new MaterialsPanel(box.appendChild(document.createElement('div')), editor),
    boundary: new BoundaryConditionsPanel(box.appendChild(document.createElement('div')), editor),
  };
  for (const [name, panel] of Object.entries(panels)) {
    result[name] = time(() => {
      panel.render();
      void box.offsetHeight; // the layout the rebuild causes
    });
  }
  box.remove();
  return result;
}

const context = await launchBrowser({ viewport: { width: 1280, height: 800 } });
try {
  const { page } = await openPage(context, '/');
  await page.waitForSelector('.tool-strip-btn');
  const result = await page.evaluate(panelBench, { runs: RUNS });
  console.log('panel rebuild on a change notification, 2,000 regions and 50 conditions (ms, goal < 10):');
  for (const [name, { median, p90 }] of Object.entries(result)) {
    console.log(`  ${name.padEnd(20)} median ${median.toFixed(2)}  p90 ${p90.toFixed(2)}`);
  }
} finally {
  await context.close();
  await closeServer();
}

// Undo across the whole first journey back to the empty project, then redo to
// the end, by keys: every state the user passed through comes back in order,
// and the window shows it (the layers' materials, the conditions listed, the
// regions drawn on the canvas).
/* global window, document -- page.evaluate bodies run in the browser */
import assert from 'node:assert/strict';
import { blurToCanvas, drawWall, menu, modelState, shotColours, test } from './journey-steps.mjs';

/** The canvas colour at each part's centre, as a kind: the masonry, the insulation or nothing. */
function kindOf([r, g, b]) {
  if (r > 140 && r > g + 50 && r > b + 50) return 'brick';
  if (r > 150 && g > 140 && b < g - 40) return 'wool';
  return 'empty';
}

const CENTRES = [
  [150, 250],
  [350, 250],
];

/** What the window shows of a state, next to what the state says it should show. */
async function shownAndExpected(page, name) {
  const state = await modelState(page);
  const shown = await page.evaluate(() => ({
    layerMaterials: [...document.querySelectorAll('.layer-row .layer-material-select')].map((s) => s.value),
    conditions: [...document.querySelectorAll('.bc-item[data-bc-id]')].map((i) => i.dataset.bcId),
  }));
  const colours = await shotColours(page, name, CENTRES);
  const expectedKind = (x) => {
    const region = state.regions.find((r) => {
      const xs = r.vertices.map((v) => v.x);
      return Math.min(...xs) < x && x < Math.max(...xs);
    });
    return { 'solid-brick': 'brick', 'mineral-wool': 'wool' }[region?.materialId] ?? 'empty';
  };
  return {
    state,
    shown: { ...shown, canvas: colours.map(kindOf) },
    expected: {
      layerMaterials: state.layers.map((l) => l.materialId),
      conditions: state.boundaryConditions.map((bc) => bc.id),
      canvas: CENTRES.map(([x]) => expectedKind(x)),
    },
  };
}

const depth = (page) =>
  page.evaluate(() => {
    const history = window.__korvelEditor.undoRedo;
    return { undo: history.undoStack.length, redo: history.redoStack.length };
  });

test('journey: undo back to the empty project and redo to the end, each step shown', async ({
  app: page,
  consoleErrors,
}) => {
  await menu(page, 'btn-new');
  const states = [await modelState(page)];
  const names = ['empty'];
  await drawWall(page, async (name) => {
    const state = await modelState(page);
    if (JSON.stringify(state) !== JSON.stringify(states.at(-1))) {
      states.push(state);
      names.push(name);
    }
  });
  assert.equal(states.length, 9, names.join(', '));
  await blurToCanvas(page);
  const steps = (await depth(page)).undo;

  /** Presses `key` once per step; the states the presses led to, in the order met. */
  const walk = async (key, label, from) => {
    const met = [from];
    for (let i = 0; i < steps; i++) {
      await page.keyboard.press(key);
      const { state, shown, expected } = await shownAndExpected(page, `${label}-${i}`);
      const at = states.findIndex((s) => JSON.stringify(s) === JSON.stringify(state));
      assert.ok(at >= 0, `${label} ${i + 1} leads to a state the journey never had`);
      assert.deepEqual(shown, expected, `${label} ${i + 1} (${names[at]})`);
      if (at !== met.at(-1)) met.push(at);
    }
    return met;
  };

  // Every undo shows the state before it; no step is skipped, none invented.
  assert.deepEqual(await walk('Control+z', 'undo', states.length - 1), [...states.keys()].reverse());
  assert.deepEqual(await depth(page), { undo: 0, redo: steps });
  assert.deepEqual(await walk('Control+Shift+Z', 'redo', 0), [...states.keys()]);
  assert.deepEqual(await modelState(page), states.at(-1));
  assert.deepEqual(consoleErrors, []);
});

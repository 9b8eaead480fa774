/**
 * The layer operations of the layers panel as change recipes on the
 * project. Layers, regions and conditions are addressed by id.
 */
import type { Draft, Recipe } from '../../model/immutable';
import { getAvailableMaterials } from '../../model/material-library';
import type { Layer, Material, Project } from '../../model/project';

function findLayer(draft: Draft<Project>, layerId: string): Draft<Layer> | undefined {
  return draft.layers.find((l) => l.id === layerId);
}

const FALLBACK_LAYER_COLOR = '#7A7A7A';
const FALLBACK_LAYER_MATERIAL = 'concrete';

/** A new visible, included layer with the first available material; it becomes the active layer. */
export function addLayer(id: string): Recipe<Project> {
  return (draft) => {
    const first = getAvailableMaterials(draft as Project)[0];
    draft.layers.push({
      id,
      name: `Layer ${draft.layers.length + 1}`,
      visible: true,
      calcActive: true,
      color: first?.color ?? FALLBACK_LAYER_COLOR,
      materialId: first?.id ?? FALLBACK_LAYER_MATERIAL,
    });
    draft.activeLayerId = id;
  };
}

/** A layer that becomes hidden also leaves the calculation. */
export function toggleVisibility(layerId: string): Recipe<Project> {
  return (draft) => {
    const layer = findLayer(draft, layerId);
    if (!layer) return;
    layer.visible = !layer.visible;
    if (!layer.visible) layer.calcActive = false;
  };
}

/** A layer that joins the calculation also becomes visible. */
export function toggleCalcActive(layerId: string): Recipe<Project> {
  return (draft) => {
    const layer = findLayer(draft, layerId);
    if (!layer) return;
    if (layer.calcActive) {
      layer.calcActive = false;
    } else {
      layer.calcActive = true;
      layer.visible = true;
    }
  };
}

/**
 * The layer and every region on it take the material; a layer with regions
 * also puts a copy of a library material into the project's own list, so
 * the project file carries what its regions use.
 */
export function setLayerMaterial(layerId: string, materialId: string): Recipe<Project> {
  return (draft) => {
    const layer = findLayer(draft, layerId);
    const material = getAvailableMaterials(draft as Project).find((m) => m.id === materialId);
    if (!layer || !material) return;
    layer.materialId = material.id;
    layer.color = material.color;
    let onLayer = 0;
    for (const region of draft.regions) {
      if (region.layerId !== layerId) continue;
      region.materialId = material.id;
      onLayer++;
    }
    if (onLayer > 0 && !draft.materials.some((m) => m.id === material.id)) {
      draft.materials.push({ ...(material as Material) });
    }
  };
}

/**
 * Removes the layer with its regions and their condition edges. A condition
 * is removed only when this deletion took its last edge: conditions that had
 * no edges before (presets just added, say) stay.
 */
export function deleteLayer(layerId: string): Recipe<Project> {
  return (draft) => {
    if (draft.layers.length <= 1 || !findLayer(draft, layerId)) return;
    draft.regions = draft.regions.filter((r) => r.layerId !== layerId);
    const remaining = new Set(draft.regions.map((r) => r.id));
    draft.boundaryConditions = draft.boundaryConditions.filter((bc) => {
      const before = bc.edges.length;
      const kept = bc.edges.filter((e) => remaining.has(e.regionId));
      if (kept.length !== before) bc.edges = kept;
      return before === 0 || kept.length > 0;
    });
    draft.layers = draft.layers.filter((l) => l.id !== layerId);
    if (draft.activeLayerId === layerId) draft.activeLayerId = draft.layers[0]!.id;
  };
}

/** An empty name keeps the old one. */
export function renameLayer(layerId: string, name: string): Recipe<Project> {
  return (draft) => {
    const layer = findLayer(draft, layerId);
    if (layer && name !== '') layer.name = name;
  };
}

export function activateLayer(layerId: string): Recipe<Project> {
  return (draft) => {
    if (findLayer(draft, layerId)) draft.activeLayerId = layerId;
  };
}

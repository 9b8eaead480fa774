/**
 * The built-in material library: a fixed list that every material list of
 * the program is filled from, after the project's own materials.
 */
import type { LibraryMaterial } from './material-types';

export type { LibraryMaterial, MaterialCategory, BoundaryConditionPreset } from './material-types';
export { bcPresets, bcTagColors, bcDisplayColor, DEFAULT_BC_COLOR } from './bc-presets';

function material(
  id: string,
  name: string,
  conductivity: number,
  emissivity: number,
  category: LibraryMaterial['category'],
  color: string,
): LibraryMaterial {
  return Object.freeze({ id, name, conductivity, emissivity, category, color });
}

/** In library order; the first entry is the fallback material of new regions. */
export const builtInMaterials: readonly LibraryMaterial[] = Object.freeze([
  material('concrete', 'Concrete', 1.8, 0.9, 'solid', '#7A7A7A'),
  material('steel', 'Steel', 50, 0.3, 'solid', '#4A6A8A'),
  material('aluminum', 'Aluminum', 200, 0.2, 'solid', '#A0B0C0'),
  material('wood', 'Wood', 0.17, 0.9, 'solid', '#8B6914'),
  material('pvc', 'PVC', 0.16, 0.9, 'solid', '#E8E8D0'),
  material('epdm', 'EPDM', 0.25, 0.9, 'solid', '#2A2A2A'),
  material('glass', 'Glass', 1, 0.84, 'glazing', '#88CCEE'),
  material('insulation', 'Insulation', 0.04, 0.9, 'insulation', '#FFD700'),
  material('air', 'Air', 0.024, 0, 'gas', '#D0E8FF'),
  material('argon', 'Argon', 0.016, 0, 'gas', '#C0D0FF'),
  material('lightweight-concrete', 'Lightweight Concrete', 0.5, 0.9, 'solid', '#9E9E9E'),
  material('aerated-concrete', 'Aerated Concrete (AAC)', 0.12, 0.9, 'solid', '#C8C8C8'),
  material('cement-mortar', 'Cement Mortar', 1.4, 0.9, 'solid', '#8C8C8C'),
  material('solid-brick', 'Solid Brick', 0.77, 0.9, 'solid', '#B54834'),
  material('perforated-brick', 'Perforated Brick', 0.44, 0.9, 'solid', '#C46B52'),
  material('natural-stone', 'Natural Stone (Granite)', 2.8, 0.9, 'solid', '#6B6B6B'),
  material('eps', 'EPS', 0.037, 0.9, 'insulation', '#F5F5F5'),
  material('xps', 'XPS', 0.034, 0.9, 'insulation', '#7EC8E3'),
  material('mineral-wool', 'Mineral Wool', 0.035, 0.9, 'insulation', '#E8D44D'),
  material('pir-pur-foam', 'PIR/PUR Foam', 0.023, 0.9, 'insulation', '#D4A843'),
  material('phenolic-foam', 'Phenolic Foam', 0.021, 0.9, 'insulation', '#8B4513'),
  material('cork', 'Cork', 0.045, 0.9, 'insulation', '#A0724A'),
  material('cellulose', 'Cellulose', 0.04, 0.9, 'insulation', '#C4B07B'),
  material('stainless-steel', 'Stainless Steel', 17, 0.15, 'solid', '#8898A8'),
  material('copper', 'Copper', 380, 0.1, 'solid', '#B87333'),
  material('zinc', 'Zinc', 110, 0.15, 'solid', '#BAC4CB'),
  material('lead', 'Lead', 35, 0.25, 'solid', '#5C5C6E'),
  material('low-e-glass', 'Low-E Glass', 1, 0.15, 'glazing', '#A0D8EF'),
  material('laminated-glass', 'Laminated Glass', 0.8, 0.84, 'glazing', '#78B8D8'),
  material('krypton', 'Krypton', 0.009, 0, 'gas', '#B0C4E8'),
  material('plasterboard', 'Plasterboard (Gypsum)', 0.25, 0.9, 'solid', '#F0EAD6'),
  material('osb', 'OSB', 0.13, 0.9, 'solid', '#B8944A'),
  material('plywood', 'Plywood', 0.13, 0.9, 'solid', '#C9A96E'),
  material('polyamide', 'Polyamide (Thermal Break)', 0.25, 0.9, 'solid', '#3A3A3A'),
  material('silicone-sealant', 'Silicone Sealant', 0.35, 0.9, 'solid', '#D3D3D3'),
  material('rubber', 'Rubber', 0.17, 0.9, 'solid', '#1A1A1A'),
]);

/**
 * The project's materials in stored order, then every library material whose
 * id none of them uses, in library order. A project material with a library
 * id stands in for the library's. Nothing is copied: callers look materials up
 * by id in the returned list.
 */
export function getAvailableMaterials<M extends LibraryMaterial>(project: {
  readonly materials?: readonly M[] | null;
}): Array<M | LibraryMaterial> {
  const own = project.materials ?? [];
  const taken = new Set(own.map((m) => m.id));
  const result: Array<M | LibraryMaterial> = [...own];
  for (const m of builtInMaterials) if (!taken.has(m.id)) result.push(m);
  return result;
}

/**
 * The floating list of the regions under a right-click, to pick one of
 * overlapping regions. Names come from project files: text only.
 */
import { getAvailableMaterials } from '../../model/material-library';
import type { Project, Region } from '../../model/project';
import { makeDiv } from '../../common/elements';

const MENU_STYLE: Partial<CSSStyleDeclaration> = {
  position: 'fixed',
  zIndex: '10000',
  background: 'var(--bg-panel, #1a1a2e)',
  border: '1px solid var(--border, #2a2a4a)',
  borderRadius: '4px',
  padding: '4px 0',
  minWidth: '140px',
  boxShadow: '0 4px 12px rgba(0,0,0,0.5)',
  font: '12px monospace',
  color: 'var(--text, #d0d0e0)',
};

function rowText(project: Project, region: Region): string {
  const material = getAvailableMaterials(project).find((m) => m.id === region.materialId);
  return material ? `${region.name} (${material.name})` : region.name;
}

export class RegionMenu {
  readonly element: HTMLDivElement;
  private removeOutsideListener: (() => void) | null = null;
  private readonly frame: number | null = null;

  /** (left, top) in window coordinates; `onPick` gets the chosen region's id. */
  constructor(project: Project, regions: readonly Region[], left: number, top: number, onPick: (id: string) => void) {
    this.element = makeDiv('region-pick-menu');
    Object.assign(this.element.style, MENU_STYLE, { left: `${left}px`, top: `${top}px` });
    for (const region of regions) {
      const row = makeDiv('region-pick-row');
      row.textContent = rowText(project, region);
      Object.assign(row.style, { padding: '4px 12px', cursor: 'pointer', whiteSpace: 'nowrap' });
      row.addEventListener('pointerenter', () => {
        row.style.background = 'var(--bg-panel-hover, #252540)';
        row.style.color = 'var(--accent, #4488ff)';
      });
      row.addEventListener('pointerleave', () => {
        row.style.background = '';
        row.style.color = '';
      });
      row.addEventListener('click', () => {
        onPick(region.id);
        this.close();
      });
      this.element.append(row);
    }
    document.body.append(this.element);
    // From the next frame on, so the right-click that opened the menu does not close it.
    this.frame = requestAnimationFrame(() => {
      const onPress = (event: Event): void => {
        if (!(event.target instanceof Node) || !this.element.contains(event.target)) this.close();
      };
      document.addEventListener('pointerdown', onPress, true);
      this.removeOutsideListener = () => document.removeEventListener('pointerdown', onPress, true);
    });
  }

  get isOpen(): boolean {
    return this.element.isConnected;
  }

  close(): void {
    if (this.frame !== null) cancelAnimationFrame(this.frame);
    this.removeOutsideListener?.();
    this.removeOutsideListener = null;
    this.element.remove();
  }
}

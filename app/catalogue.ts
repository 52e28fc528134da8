// The view catalogue: the mode menu's groups and labels and the texts of
// "How this view works", derived from the view modules so that each text is
// written once, beside its view.

import { MENU_GROUPS, type MenuGroup, type ViewModule } from '../views/contract';
import { VIEW_MODULES } from '../views/index';

export interface ModeOption { readonly id: string; readonly label: string }
export interface ModeGroup { readonly label: MenuGroup; readonly modes: readonly ModeOption[] }

/** The mode menu: the groups in menu order, each with its views by rank. */
export function menuGroups(modules: readonly ViewModule[] = VIEW_MODULES): ModeGroup[] {
  return MENU_GROUPS.map((label) => ({
    label,
    modes: modules
      .filter((m) => m.group === label)
      .sort((a, b) => a.rank - b.rank)
      .map((m) => ({ id: m.id, label: m.label })),
  }));
}

const MODE_GROUPS: readonly ModeGroup[] = menuGroups();

/** The menu label of a mode id, or undefined for an id the menu does not list. */
export function modeLabel(id: string): string | undefined {
  return VIEW_MODULES.find((m) => m.id === id)?.label;
}

export interface CatalogueEntry {
  readonly purpose?: string;
  readonly title?: string;
  readonly description?: string;
  readonly formula?: string;
  readonly limits?: string;
}

/** Shown when neither the view nor the catalogue has limits of its own. */
export const DEFAULT_LIMITS =
  'This view maps measured magnitudes or calculated tones into a designed image. It does not measure a listener\'s body or a physical experiment.';

/** Catalogue texts by mode id; a formula of several lines keeps its line breaks. */
export const modeInfo: Readonly<Record<string, CatalogueEntry>> = Object.freeze(
  Object.fromEntries(VIEW_MODULES.map((m) => [m.id, Object.freeze({ purpose: m.purpose, ...m.mapping })])),
);

/** Fills the view menu from the catalogue, selecting `current`. */
export function fillModeMenu(menu: HTMLSelectElement, current: string): void {
  menu.replaceChildren(...MODE_GROUPS.map((g) => {
    const group = document.createElement('optgroup');
    group.label = g.label;
    group.append(...g.modes.map((m) => new Option(m.label, m.id)));
    return group;
  }));
  menu.value = current;
}

// The glossary's search: a card is shown when its text, with its aliases,
// holds every word of the query. Matching ignores case and accents, so
// "résonance" finds "resonance" and the other way round.

/** Lower case, canonical decomposition, combining accents (U+0300–U+036F) removed. */
export function foldText(s: string): string {
  return s.toLowerCase().normalize('NFD').replace(/[\u0300-\u036f]/g, '');
}

/** The query's words, folded; none for an empty or blank query. */
export function queryParts(query: string): string[] {
  return foldText(query).trim().split(/\s+/).filter((p) => p.length > 0);
}

export function matches(searchText: string, parts: readonly string[]): boolean {
  return parts.every((p) => searchText.includes(p));
}

export interface Glossary {
  /** Re-runs the filter on the field's current query. */
  filter(): void;
  /** Empties the field and shows every card. */
  clear(): void;
  isHidden(id: string): boolean;
}

export function attachGlossary(root: Document): Glossary {
  const field = root.getElementById('termSearch') as HTMLInputElement;
  const count = root.getElementById('termCount') as HTMLElement;
  const none = root.getElementById('noTerms') as HTMLElement;
  const cards = [...root.querySelectorAll<HTMLElement>('.terms .term')];
  // Cards are static, so their search text is built once.
  const texts = cards.map((c) => foldText(`${c.textContent ?? ''} ${c.dataset.aliases ?? ''}`));

  const filter = () => {
    const parts = queryParts(field.value);
    let shown = 0;
    cards.forEach((card, i) => {
      const show = matches(texts[i], parts);
      card.hidden = !show;
      if (show) shown++;
    });
    count.textContent = `${shown} of ${cards.length} terms`;
    none.hidden = shown !== 0;
  };
  field.addEventListener('input', filter);
  filter();

  return {
    filter,
    clear() {
      field.value = '';
      filter();
    },
    isHidden: (id) => cards.some((c) => c.id === id && c.hidden),
  };
}

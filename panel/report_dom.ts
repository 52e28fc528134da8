// Element building for the report's parts: every text given is set as text,
// never parsed as markup.

export function el<K extends keyof HTMLElementTagNameMap>(
  tag: K, className = '', text = '',
): HTMLElementTagNameMap[K] {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text) e.textContent = text;
  return e;
}

/** A note paragraph, or nothing for an empty text. */
export function note(text: string, className = 'note'): HTMLElement[] {
  return text ? [el('p', className, text)] : [];
}

/**
 * The accessible name of a control whose visible text is a summary and whose
 * label says what activating it does: the visible text first, so a person
 * using speech input who says what they see reaches the control, then the
 * label for a screen-reader user.
 */
export function nameWithText(visible: string, label: string): string {
  return label ? `${visible}. ${label}` : visible;
}

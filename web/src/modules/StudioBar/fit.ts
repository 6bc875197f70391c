// The closed bar's placeholder, shortened to the field's width: words go from the end with their trailing
// separators, and "…" marks the cut, down to the first word.
export function shortenToFit(text: string, fits: (candidate: string) => boolean): string {
  if (fits(text)) return text;
  const words = text.split(/\s+/).filter(Boolean);
  for (let n = words.length - 1; n >= 1; n--) {
    const candidate = words.slice(0, n).join(' ').replace(/[\s,.;:·…\-–—/]+$/u, '') + '…';
    if (n === 1 || fits(candidate)) return candidate;
  }
  return text;
}

// The "/" key that opens the studio bar anywhere on the page, kept on this computer: "off" in `kelm-slash` switches it
// off. You's Keys page sets it; the bar reads it.
const SLASH_KEY = 'kelm-slash';

export function slashKeyOn(): boolean {
  try {
    return localStorage.getItem(SLASH_KEY) !== 'off';
  } catch {
    return true;
  }
}

export function setSlashKey(on: boolean): void {
  try {
    if (on) localStorage.removeItem(SLASH_KEY);
    else localStorage.setItem(SLASH_KEY, 'off');
  } catch {
    // storage that cannot be written keeps the key as it was
  }
}

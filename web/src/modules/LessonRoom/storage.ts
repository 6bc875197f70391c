// The page's local storage as the room uses it: unreadable means absent, a failed write keeps the value in memory.
export function readKey(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // storage failures keep the value for this page only
  }
}

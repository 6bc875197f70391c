// Requests one screen raises for another that may not be drawn yet: they wait until someone takes them.
const pending = new Set<string>();

export function raisePending(name: string): void {
  pending.add(name);
  window.dispatchEvent(new Event(name));
}

export function whenPending(name: string, callback: () => void): () => void {
  const take = () => {
    if (pending.delete(name)) callback();
  };
  window.addEventListener(name, take);
  take();
  return () => window.removeEventListener(name, take);
}

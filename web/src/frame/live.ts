// The Live page's reading of pin-ups: the server paths of a pin (the state of a dated item now is the desk's).
export { eventState, LIVE_KINDS, type EventState } from './desk';

/** A pin's server path; each part, the owner too, is one encoded path segment, as the sender writes it. */
export function pinPath(pin: { owner: string; course: string; id: string | number }, picture = false): string {
  const path = `/v1/pins/${encodeURIComponent(pin.owner)}/${encodeURIComponent(pin.course)}/${encodeURIComponent(String(pin.id))}`;
  return picture ? `${path}/picture` : path;
}

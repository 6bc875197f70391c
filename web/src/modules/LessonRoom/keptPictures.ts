// The last picture of each of the room's panes, kept by the core when a pane was put away: the room shows the front
// tool's one on its stage until the pane is drawn over it. A dated desk picture stands in when none was kept.
import { paneKey, ROOM_TOOLS } from './panes';

const PICTURE = 'data:image/jpeg;base64,';

/** The pane keys of a room's tools, as the core keeps their pictures. */
export const roomPaneKeys = (slug: string): string[] => ROOM_TOOLS.map((tool) => paneKey(slug, tool));

/** The kept pictures of the asked keys, from the core's answer: anything that is not a JPEG picture address is left out. */
export function readKeptPictures(v: unknown, keys: readonly string[]): Record<string, string> {
  const out: Record<string, string> = {};
  if (!v || typeof v !== 'object' || Array.isArray(v)) return out;
  const answer = v as Record<string, unknown>;
  for (const key of keys) {
    const picture = Object.prototype.hasOwnProperty.call(answer, key) ? answer[key] : undefined;
    if (typeof picture === 'string' && picture.startsWith(PICTURE) && picture.length > PICTURE.length) out[key] = picture;
  }
  return out;
}

/** What stands on the stage for the front pane: its kept last picture, else its latest dated desk picture (to ask). */
export function stagePicture(kept: Readonly<Record<string, string>>, frontKey: string): { picture: string } | { askDesk: true } {
  const picture = kept[frontKey];
  return picture ? { picture } : { askDesk: true };
}

// What the class wall offers the studio bar: a note for oneself (kept as a caught moment of the course), a note to
// the class, Ask about the wall, and while a pin-up is open a comment on it for its maker or for everyone at the wall.
import type { About, BarDestination, Receipt, ScreenContext } from '../../frame/bar';
import type { WallItem } from '../../frame/wall';

export interface WallBarInput {
  course: string;
  /** The wall's title, which the bar names as what it is about. */
  title: string;
  opened: WallItem | null;
  /** Keeps a note for oneself in this course's caught moments. */
  keep: (words: string, about: About | null) => Promise<Receipt>;
}

/** The two comment destinations of an open pin-up: its maker alone, or everyone at the wall. */
export function commentDestinations(pin: WallItem): BarDestination[] {
  const ref = { owner: pin.owner, course: pin.course, id: pin.id };
  const maker = pin.byName || pin.owner;
  return [
    { id: 'pin-wall', audience: 'group', label: 'crm.wall.toWall', sub: 'crm.wall.toWallSub', via: 'comment', pin: { ...ref, to: 'wall' } },
    { id: 'pin-maker', audience: 'person', label: 'crm.wall.toMaker', sub: 'crm.wall.toMakerSub', name: maker, vars: { name: maker }, via: 'comment', pin: { ...ref, to: 'maker' } },
  ];
}

export function wallContext({ course, title, opened, keep }: WallBarInput): ScreenContext {
  const pin = opened && opened.kind === 'pin' ? opened : null;
  const keepHere = async (words: string, _dest: BarDestination, about: About | null) => keep(words, about);
  return {
    course,
    to: [...(pin ? commentDestinations(pin) : []), 'me', 'class', 'ask'],
    toDefault: pin ? 'pin-wall' : 'me',
    about: { label: opened ? opened.title || title : title, kind: 'wall', slug: course, ...(opened ? { ref: `${opened.owner}/${opened.id}` } : {}) },
    // A teacher's "Just me" is kept here too: the wall's notes for oneself are the course's caught moments.
    send: { me: keepHere, teachme: keepHere },
  };
}

// The Library's tools in the studio's palette (the palette lists the Library itself): every named tool on its tools
// shelf. A tool opens as its item says, unless it is not available yet or is meant for teachers and the person teaches nothing:
// then its Library page opens.
import { translate } from '../../i18n/lang';
import type { PaletteEntry } from '../../frame/palette';
import { go } from '../../frame/nav';
import { readLibrary, taughtCourses, type LibItem } from './model';

export type Opens = 'page' | 'package' | 'app';

export function paletteOpens(item: LibItem, teaches: boolean): Opens {
  if (item.soon !== null || (item.forTeachers && !teaches)) return 'page';
  if (item.version !== null) return 'package';
  return item.app ? 'app' : 'page';
}

function open(item: LibItem, teaches: boolean): void {
  const how = paletteOpens(item, teaches);
  if (how === 'package') void import('./Library').then((m) => m.openItem(item));
  else if (how === 'app') go({ kind: 'tool', id: item.app });
  else go({ kind: 'library', item: item.id });
}

/** Every named tool of the tools shelf, listed while the person is signed in and the Library is not off. */
export function libraryToolEntries(raw: unknown, off: boolean, signedIn: boolean, courses: unknown): PaletteEntry[] {
  if (!signedIn || off) return [];
  const teaches = taughtCourses(courses).length > 0;
  return (readLibrary(raw)?.items ?? [])
    .filter((i) => i.shelf === 'tools' && i.name.trim() !== '')
    .map((i): PaletteEntry => ({ kind: 'tool', label: i.name, sub: translate('ft14.libTitle'), run: () => open(i, teaches) }));
}

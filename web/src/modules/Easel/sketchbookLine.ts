// The Easel's one line about the sheet's place in the person's project, from the core's sketchbook status.
export interface LineText {
  key: string;
  values?: Record<string, unknown>;
  title?: string;
  url?: string;
}

const isRecord = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);
const p2 = (v: number) => String(v).padStart(2, '0');

/** What the line says for a room key; null says nothing. `time` formats the push's local hour and minute. */
export function sketchbookLine(status: unknown, room: string): LineText | null {
  if (!isRecord(status)) return null;
  if (status.on === false) return { key: 'easel.local' };
  if (status.on !== true) return null;
  const rooms = isRecord(status.rooms) ? status.rooms : {};
  const mine = rooms[room];
  if (!isRecord(mine)) return null;
  switch (mine.state) {
    case 'kept': {
      const at = new Date(typeof mine.at === 'number' ? mine.at : 0);
      const line: LineText = { key: 'easel.kept', values: { time: `${p2(at.getHours())}:${p2(at.getMinutes())}` }, title: 'easel.keptTitle' };
      if (typeof mine.url === 'string' && mine.url) line.url = mine.url;
      return line;
    }
    case 'no-project':
      return { key: 'easel.noProject' };
    case 'too-large':
      return { key: 'easel.tooLarge' };
    case 'error':
      return { key: 'easel.notKept', title: typeof mine.error === 'string' ? mine.error : '' };
    default:
      return null;
  }
}

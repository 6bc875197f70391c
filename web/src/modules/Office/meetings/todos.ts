// The caller's meeting to-dos as rows other screens show: sorted, in words, each opening its meeting.
import { translate } from '../../../i18n/lang';
import { arr, dateText, num, obj, str, type Json } from '../model';
import { meetings } from './calls';
import { idOf, todoKey, todoOrder } from './rules';

export interface TodoRow {
  kind: string;
  words: string;
  sub: string;
  meeting: string;
  open: () => void;
}

export function todoWords(l: Json): string {
  return translate(todoKey(l), { label: str(l.label), date: l.date ? dateText(str(l.date), true) : '', time: str(l.time), what: str(l.what), n: num(l.n) ?? 0 });
}

/** The unit's to-do rows; a failed read gives none. */
export async function meetingTodos(openMeeting: (id: string) => void): Promise<TodoRow[]> {
  let list: Json;
  try {
    list = obj(await meetings.list()) ?? {};
  } catch {
    return [];
  }
  return todoOrder(arr<Json>(list.lines)).map((l) => ({
    kind: str(l.kind),
    words: todoWords(l),
    sub: translate('tt.m.path'),
    meeting: idOf(l.meeting),
    open: () => openMeeting(idOf(l.meeting)),
  }));
}

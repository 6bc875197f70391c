// The now card of Home: the lesson being watched in a course's room, with its place and the play controls.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { isMac } from '../../platform';
import { useStudio } from '../../frame/kit3';
import { ask, playLesson, pollLesson, seekLesson, type LessonMoment, type PlayNote } from './control';
import { atTime, paneKey } from './panes';
import { shortTitle } from './moments';

const NOW_POLL_MS = 5000;

export interface NowRecord {
  watch?: { slug: string; tool: string };
  lesson?: { slug: string; title: string; url: string; t: number; d: number | null };
}

/** The now record of a person: its lesson address is kept only when it is http(s). */
export function readNow(text: string | null): NowRecord | null {
  try {
    const v = JSON.parse(text ?? 'null') as NowRecord | null;
    if (!v || typeof v !== 'object') return null;
    const l = v.lesson;
    if (l && !/^https?:\/\//i.test(l.url ?? '')) delete v.lesson;
    return v.watch || v.lesson ? v : null;
  } catch {
    return null;
  }
}

export function NowCard({ shellPlaying = false }: { shellPlaying?: boolean }) {
  const user = useStudio((s) => s.myName ?? s.myUser ?? '');
  const shared = useStudio((s) => s.sharedPC);
  const [now] = useState(() => {
    if (shared) return null;
    try {
      return readNow(localStorage.getItem(`kelm-now:${user}`));
    } catch {
      return null;
    }
  });
  const slug = now?.watch?.slug ?? now?.lesson?.slug ?? '';
  const key = slug ? paneKey(slug, 'lessons') : '';
  const [moment, setMoment] = useState<LessonMoment | null>(null);
  const [title, setTitle] = useState(now?.lesson?.title ?? '');
  const [note, setNote] = useState<PlayNote>('');

  useEffect(() => {
    if (!key || shellPlaying) return;
    return pollLesson(key, NOW_POLL_MS, (info, m) => {
      if (info) setTitle(shortTitle(info.title));
      setMoment(m);
    });
  }, [key, shellPlaying]);

  if (!now || !slug) return null;
  return (
    <section className="now-card" aria-label={translate('now.title')}>
      <h2 className="set-label">{translate('now.title')}</h2>
      <p>{title}</p>
      <div className="v3-btns">
        {moment?.playing ? (
          <button type="button" className="pane-btn" onClick={() => void ask('lesson_pause', { key }).then(() => setMoment({ ...moment, playing: false }))}>
            {translate('lr.pause')}
          </button>
        ) : (
          <button
            type="button"
            className="pane-btn"
            onClick={() => void playLesson(key, { mac: isMac, heard: false, now: moment, checkAfter: isMac ? 2000 : 1500 }).then((r) => setNote(r.note))}
          >
            {translate('lr.play')}
          </button>
        )}
        <button type="button" className="pane-btn" onClick={() => void seekLesson(key, (moment?.t ?? 0) - 10, now.lesson?.url ?? '', atTime)}>
          {translate('lr.back10')}
        </button>
      </div>
      {note && <p className="set-note">{translate(note)}</p>}
    </section>
  );
}

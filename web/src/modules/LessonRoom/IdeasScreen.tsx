// Ideas · Easel: every idea of a room side by side as a picture, to choose the one to carry on with or to bring a
// set-aside one back into the row.
import './ideas.css';
import { useEffect, useMemo, useRef, useState } from 'react';
import { saveEasel, saveIdeas } from '../../frame/saves';
import { currentLocale, translate } from '../../i18n/lang';
import { bringBack, chooseIdea, ideaRoom, ideaRow, MAIN, setAside, type IdeasDeps, type IdeasState } from '../../frame/sheet/ideas';
import { renderSheetPicture } from '../../frame/sheet/picture';
import { easelLoad, easelVersions } from '../../frame/core/easel';
import { ideaRemove, ideasLoad } from '../../frame/core/ideas';

export const ideasDeps: IdeasDeps = {
  loadIdeas: (user, slug) => ideasLoad(user, slug),
  loadSheet: (user, room) => easelLoad(user, room),
  saveSheet: (user, room, json) => saveEasel(user, room, json),
  saveIdeas: (user, slug, json) => saveIdeas(user, slug, json),
  removeIdea: (user, room) => ideaRemove(user, room),
  now: () => new Date(),
};

const errorText = (e: unknown) => (e instanceof Error ? e.message : String(e));

function timeLabel(secs: number): string {
  return new Date(secs * 1000).toLocaleString(currentLocale(), { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit', hourCycle: 'h23' });
}

interface Entry {
  key: string;
  letter: string;
  room: string;
  made?: number;
  live: boolean;
}

interface Seen {
  picture: string | null;
  changed: number | null;
}

export interface IdeasScreenProps {
  user: string;
  slug: string;
  state: IdeasState;
  done(state: IdeasState, active: string): void;
  close(): void;
  error(text: string): void;
}

export function IdeasScreen({ user, slug, state, done, close, error }: IdeasScreenProps) {
  const entries = useMemo<Entry[]>(() => {
    const row = ideaRow(state).map((r) => {
      const idea = state.ideas.find((i) => i.id === r.key);
      return { key: r.key, letter: r.letter, room: r.key === MAIN ? slug : ideaRoom(slug, r.key), made: idea?.made, live: true };
    });
    const aside = setAside(state).map((i) => ({ key: i.id, letter: i.letter, room: ideaRoom(slug, i.id), made: i.made, live: false }));
    return [...row, ...aside];
  }, [state, slug]);
  const [seen, setSeen] = useState<Record<string, Seen>>({});
  const [busy, setBusy] = useState(false);
  const open = useRef(true);

  useEffect(() => {
    open.current = true;
    void (async () => {
      for (const e of entries) {
        if (!open.current) return;
        const [text, versions] = await Promise.all([
          easelLoad(user, e.room).catch(() => null),
          easelVersions(user, e.room).catch(() => [] as number[]),
        ]);
        const picture = typeof text === 'string' ? await renderSheetPicture(text).catch(() => null) : null;
        if (!open.current) return;
        const changed = Array.isArray(versions) && versions.length ? versions[versions.length - 1]! : null;
        setSeen((s) => ({ ...s, [e.key]: { picture, changed } }));
      }
    })();
    return () => {
      open.current = false;
    };
  }, [entries, user]);

  const run = async (work: () => Promise<{ state: IdeasState; active: string }>) => {
    setBusy(true);
    try {
      const r = await work();
      done(r.state, r.active);
    } catch (e) {
      error(translate('ideas.errChange', { e: errorText(e) }));
    } finally {
      setBusy(false);
    }
  };

  const figure = (e: Entry) => {
    const s = seen[e.key];
    const when = s?.changed ? translate('ideas.changed', { time: timeLabel(s.changed) }) : e.made ? timeLabel(e.made) : '';
    return (
      <figure key={e.key} className="ideas-figure">
        {!s ? <p>{translate('reel.gathering')}</p> : s.picture ? <img src={s.picture} alt={translate('ideas.alt', { letter: e.letter })} /> : <p>{translate('ideas.empty')}</p>}
        <figcaption>
          <strong>{e.letter}</strong> {when}
        </figcaption>
        {e.live ? (
          <button type="button" className="pane-btn" disabled={busy} onClick={() => void run(async () => ({ state: await chooseIdea(ideasDeps, user, slug, state, e.key), active: MAIN }))}>
            {translate('ideas.choose')}
          </button>
        ) : (
          <button type="button" className="pane-btn" disabled={busy} onClick={() => void run(() => bringBack(ideasDeps, user, slug, state, e.key))}>
            {translate('ideas.bringBack')}
          </button>
        )}
      </figure>
    );
  };

  const liveOnes = entries.filter((e) => e.live);
  const asideOnes = entries.filter((e) => !e.live);
  return (
    <section className="ideas" aria-label={translate('ideas.title')}>
      <header>
        <button type="button" className="page-back" onClick={() => !busy && close()}>
          ‹ {translate('ideas.back')}
        </button>
        <h1>{translate('ideas.title')}</h1>
        <p>{translate('ideas.sub')}</p>
      </header>
      {liveOnes.length ? <div className="ideas-row">{liveOnes.map(figure)}</div> : <p>{translate('ideas.oneWay')}</p>}
      {asideOnes.length > 0 && (
        <>
          <h2>{translate('ideas.aside')}</h2>
          <div className="ideas-row">{asideOnes.map(figure)}</div>
        </>
      )}
      <p className="ideas-foot">{translate('ideas.foot')}</p>
    </section>
  );
}

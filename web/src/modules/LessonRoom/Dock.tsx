// The room's dock of caught moments: the tray of pictures, the card of the current one with its pins, words and
// kind, and Trash with restore.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { translate } from '../../i18n/lang';
import { invoke } from '../../platform';
import { errorText } from '../../frame/apiCore';
import { addPin, makeSaver, pinText, stepRing, TRAY_PICTURES, WORDS_MAX, type Moment, type MomentKind } from './moments';

const KINDS: MomentKind[] = ['stuck', 'got', 'try', 'disagree'];

function readList(v: unknown): Moment[] {
  let list: unknown = v;
  if (typeof v === 'string') {
    try {
      list = JSON.parse(v);
    } catch {
      return [];
    }
  }
  if (!Array.isArray(list)) return [];
  return (list as Moment[]).filter((m) => m && typeof m === 'object' && typeof m.id === 'string').sort((a, b) => (b.at ?? 0) - (a.at ?? 0));
}

export interface DockApi {
  moments: Moment[];
  pictures: Record<string, string>;
  error: string;
  add(m: Moment, picture: string | null): Promise<void>;
  edit(m: Moment, at: 'later' | 'now'): void;
  trash(id: string): Promise<void>;
  restore(id: string): Promise<void>;
  flush(): Promise<void>;
  fail(key: 'dock.catchFail' | 'dock.saveFail', e: unknown): void;
}

export function useDock(user: string, room: string): DockApi {
  const [moments, setMoments] = useState<Moment[]>([]);
  const [pictures, setPictures] = useState<Record<string, string>>({});
  const [error, setError] = useState('');
  const asked = useRef(new Set<string>());
  const fail = useCallback((key: 'dock.catchFail' | 'dock.saveFail', e: unknown) => setError(translate(key, { e: errorText(e) })), []);
  const saver = useMemo(
    () => makeSaver((m) => invoke('caught_save', { user, room, id: m.id, json: JSON.stringify(m) }).then(() => undefined), (e) => fail('dock.saveFail', e)),
    [user, room, fail],
  );
  const load = useCallback(async () => {
    if (!user) return;
    try {
      setMoments(readList(await invoke('caught_list', { user, room })));
    } catch (e) {
      setError(errorText(e));
    }
  }, [user, room]);

  useEffect(() => {
    void load();
  }, [load]);
  useEffect(() => () => void saver.flush(), [saver]);

  // Pictures are asked once each, for the first moments the tray shows.
  useEffect(() => {
    for (const m of moments.slice(0, TRAY_PICTURES)) {
      if (asked.current.has(m.id)) continue;
      asked.current.add(m.id);
      invoke('caught_picture', { user, room, id: m.id }).then(
        (p) => typeof p === 'string' && setPictures((all) => ({ ...all, [m.id]: p })),
        () => {},
      );
    }
  }, [moments, user, room]);

  return {
    moments,
    pictures,
    error,
    fail,
    async add(m, picture) {
      setError('');
      setMoments((all) => [m, ...all]);
      if (picture) {
        asked.current.add(m.id);
        setPictures((all) => ({ ...all, [m.id]: picture }));
      }
      try {
        await invoke('caught_save', { user, room, id: m.id, json: JSON.stringify(m), picture });
      } catch (e) {
        fail('dock.saveFail', e);
      }
    },
    edit(m, at) {
      setMoments((all) => all.map((x) => (x.id === m.id ? m : x)));
      if (at === 'now') void saver.now(m);
      else saver.later(m);
    },
    async trash(id) {
      await saver.flush();
      try {
        await invoke('caught_trash', { user, room, id });
        setMoments((all) => all.filter((m) => m.id !== id));
      } catch (e) {
        setError(errorText(e));
      }
    },
    async restore(id) {
      try {
        await invoke('caught_restore', { user, room, id });
        await load();
      } catch (e) {
        setError(errorText(e));
      }
    },
    flush: () => saver.flush(),
  };
}

function Card({ m, picture, dock, onClose, onTrash }: { m: Moment; picture?: string; dock: DockApi; onClose: () => void; onTrash: () => void }) {
  const [ring, setRing] = useState({ x: 0.5, y: 0.5 });
  const [full, setFull] = useState(false);
  const pin = (x: number, y: number) => {
    if (m.pins.length >= 20) return setFull(true);
    dock.edit({ ...m, pins: addPin(m.pins, x, y) }, 'now');
  };
  const onPicture = (e: MouseEvent<HTMLDivElement>) => {
    const r = e.currentTarget.getBoundingClientRect();
    if (r.width > 0 && r.height > 0) pin((e.clientX - r.left) / r.width, (e.clientY - r.top) / r.height);
  };
  const onKey = (e: KeyboardEvent<HTMLDivElement>) => {
    if (e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      pin(ring.x, ring.y);
    } else if (e.key.startsWith('Arrow')) {
      e.preventDefault();
      setRing(stepRing(ring, e.key, e.shiftKey));
    }
  };
  return (
    <section className="dock-card" aria-label={m.place.title || m.courseTitle}>
      <div className="dock-picture" role="button" tabIndex={0} aria-label={translate('dock.mark')} onClick={onPicture} onKeyDown={onKey}>
        {picture && <img src={picture} alt="" />}
        {m.pins.map((p, i) => (
          <span key={i} className="dock-pin" style={{ left: `${p.x * 100}%`, top: `${p.y * 100}%` }}>
            {i + 1}
          </span>
        ))}
        <span className="dock-ring" style={{ left: `${ring.x * 100}%`, top: `${ring.y * 100}%` }} />
      </div>
      {full && <p className="set-note">{translate('dock.pinsFull')}</p>}
      {m.pins.map((p, i) => (
        <label key={i} className="dock-row">
          {translate('dock.pin', { n: i + 1 })}
          <input value={p.text} onChange={(e) => dock.edit({ ...m, pins: m.pins.map((q, j) => (j === i ? { ...q, text: pinText(e.target.value) } : q)) }, 'later')} />
        </label>
      ))}
      <label className="dock-row">
        {translate('dock.words')}
        <textarea value={m.words} maxLength={WORDS_MAX} onChange={(e) => dock.edit({ ...m, words: e.target.value.slice(0, WORDS_MAX) }, 'later')} />
      </label>
      <label className="dock-row">
        {translate('dock.kind')}
        <select value={m.kind ?? ''} onChange={(e) => dock.edit({ ...m, kind: (e.target.value || null) as MomentKind | null }, 'now')}>
          <option value="">{translate('dock.k.none')}</option>
          {KINDS.map((k) => (
            <option key={k} value={k}>
              {translate(`dock.k.${k}`)}
            </option>
          ))}
        </select>
      </label>
      <div className="v3-btns">
        <button type="button" className="pane-btn" aria-pressed={m.kept !== null} onClick={() => dock.edit({ ...m, kept: m.kept ? null : { at: Date.now(), back: null, pack: false } }, 'now')}>
          {translate(m.kept ? 'dock.kept' : 'dock.keep')}
        </button>
        <button type="button" className="pane-btn" onClick={onTrash}>
          {translate('dock.trash')}
        </button>
        <button type="button" className="pane-btn" onClick={() => void dock.flush().then(onClose)}>
          {translate('dock.close')}
        </button>
      </div>
    </section>
  );
}

export function Dock({ dock }: { dock: DockApi }) {
  const [open, setOpen] = useState<string | null>(null);
  const [trashed, setTrashed] = useState<string | null>(null);
  const current = dock.moments.find((m) => m.id === open);
  return (
    <aside className="room-dock" aria-label={translate('dock.title')}>
      <h2 className="set-label">{translate('dock.title')}</h2>
      {dock.error && <p role="alert">{dock.error}</p>}
      {dock.moments.length === 0 && <p className="set-note">{translate('dock.none')}</p>}
      <ul className="dock-tray">
        {dock.moments.map((m) => (
          <li key={m.id}>
            <button type="button" className="dock-thumb" aria-current={m.id === open} onClick={() => setOpen(m.id)} data-moment={m.id}>
              {dock.pictures[m.id] ? <img src={dock.pictures[m.id]} alt="" /> : null}
              <span>{m.place.title || m.courseTitle}</span>
            </button>
          </li>
        ))}
      </ul>
      {current && (
        <Card
          m={current}
          picture={dock.pictures[current.id]}
          dock={dock}
          onClose={() => setOpen(null)}
          onTrash={() =>
            void dock.trash(current.id).then(() => {
              setTrashed(current.id);
              setOpen(null);
            })
          }
        />
      )}
      {trashed && (
        <p className="set-note">
          {translate('dock.trashed')}{' '}
          <button type="button" className="pane-btn" onClick={() => void dock.restore(trashed).then(() => setTrashed(null))}>
            {translate('dock.restore')}
          </button>
        </p>
      )}
    </aside>
  );
}

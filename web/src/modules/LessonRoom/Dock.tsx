// The room's dock of caught moments, drawn from the shared room moments keeper: the tray of pictures, the card of
// the current one with its pins, words and kind, and Trash with restore.
import { useEffect, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { translate } from '../../i18n/lang';
import { errorText } from '../../frame/apiCore';
import { confirmDialog, ErrorLine } from '../../frame/kit3';
import type { RoomMoments } from '../../frame/useRoomMoments';
import { dayKey } from '../../frame/day';
import { addPin, evidenceCandidate, keptWith, pinText, stepRing, TRAY_PICTURES, WORDS_MAX, type Moment, type MomentKind } from './moments';
import { loadProof } from '../../frame/proof';

const KINDS: MomentKind[] = ['stuck', 'got', 'try', 'disagree'];

function Card({ m, picture, dock, onTrash, usesProof }: { m: Moment; picture?: string; dock: RoomMoments; onTrash: () => void; usesProof: boolean }) {
  const edit = (next: Moment, at: 'later' | 'now') => dock.update(next, at === 'now');
  const [ring, setRing] = useState({ x: 0.5, y: 0.5 });
  const [full, setFull] = useState(false);
  // The come-back date and the evidence box go into the keep; on a kept moment they change it at once.
  const [back, setBack] = useState(m.kept?.back ?? '');
  const [pack, setPack] = useState(m.kept?.pack ?? false);
  const changeKept = (day: string, box: boolean) => {
    setBack(day);
    setPack(box);
    if (m.kept) edit(keptWith(m, day, box, usesProof, m.kept.at), 'now');
  };
  const pin = (x: number, y: number) => {
    if (m.pins.length >= 20) return setFull(true);
    edit({ ...m, pins: addPin(m.pins, x, y) }, 'now');
    dock.setSaid(translate('dock.pinPlaced', { n: m.pins.length + 1 }));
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
          <input value={p.text} onChange={(e) => edit({ ...m, pins: m.pins.map((q, j) => (j === i ? { ...q, text: pinText(e.target.value) } : q)) }, 'later')} />
        </label>
      ))}
      <label className="dock-row">
        {translate('dock.words')}
        <textarea value={m.words} maxLength={WORDS_MAX} onChange={(e) => edit({ ...m, words: e.target.value.slice(0, WORDS_MAX) }, 'later')} />
      </label>
      <label className="dock-row">
        {translate('dock.kind')}
        <select value={m.kind ?? ''} onChange={(e) => edit({ ...m, kind: (e.target.value || null) as MomentKind | null }, 'now')}>
          <option value="">{translate('dock.k.none')}</option>
          {KINDS.map((k) => (
            <option key={k} value={k}>
              {translate(`dock.k.${k}`)}
            </option>
          ))}
        </select>
      </label>
      <label className="dock-row">
        {translate('dock.backOn')}
        <input type="date" min={dayKey(new Date())} value={back} onChange={(e) => changeKept(e.target.value, pack)} />
      </label>
      {evidenceCandidate(m, usesProof) && (
        <label className="dock-row dock-pack">
          <input type="checkbox" checked={pack} onChange={(e) => changeKept(back, e.target.checked)} />
          {translate('dock.pack')}
        </label>
      )}
      <div className="v3-btns">
        <button
          type="button"
          className="pane-btn"
          aria-pressed={m.kept !== null}
          onClick={() => {
            edit(m.kept ? { ...m, kept: null } : keptWith(m, back, pack, usesProof, Date.now()), 'now');
            if (!m.kept) dock.setSaid(translate('dock.keptSaid'));
          }}
        >
          {translate(m.kept ? 'dock.kept' : 'dock.keep')}
        </button>
        <button type="button" className="pane-btn" onClick={onTrash}>
          {translate('dock.trash')}
        </button>
        <button type="button" className="pane-btn" onClick={() => void dock.close()}>
          {translate('dock.close')}
        </button>
      </div>
    </section>
  );
}

export function Dock({ dock }: { dock: RoomMoments }) {
  const [trashed, setTrashed] = useState<string | null>(null);
  const { list, pics, current: open, said } = dock.state;
  const current = dock.state.card ? list.find((m) => m.id === open) : undefined;
  // Whether the open moment's course uses Diziv av Irarar, read once per course.
  const course = current?.course ?? '';
  const [proofOf, setProofOf] = useState<Record<string, boolean>>({});
  const usesProof = proofOf[course] ?? false;
  useEffect(() => {
    if (!course || course in proofOf) return;
    let live = true;
    void loadProof(course).then((p) => live && setProofOf((all) => ({ ...all, [course]: p.student })));
    return () => void (live = false);
  }, [course, proofOf]);
  // Pictures are asked once each, for the first moments the tray shows and the open one.
  useEffect(() => {
    for (const m of list.slice(0, TRAY_PICTURES)) dock.need(m.id);
    if (open) dock.need(open);
  }, [list, open, dock]);
  const trash = async (id: string) => {
    if (!(await confirmDialog(translate('dock.trashAsk'), translate('dock.trashYes')))) return;
    try {
      await dock.remove(id);
      setTrashed(id);
      dock.setSaid(translate('dock.trashed'));
      if (!dock.get().list.length) void dock.close();
    } catch (e) {
      dock.setSaid(translate('dock.saveFail', { e: errorText(e) }));
    }
  };
  return (
    <aside className="room-dock" aria-label={translate('dock.title')}>
      <h2 className="set-label">{translate('dock.title')}</h2>
      {dock.error && <ErrorLine>{dock.error}</ErrorLine>}
      {list.length === 0 && <p className="set-note">{translate('dock.none')}</p>}
      <ul className="dock-tray">
        {list.map((m) => (
          <li key={m.id}>
            <button type="button" className="dock-thumb" aria-current={m.id === open && !!dock.state.card} onClick={() => dock.open(m.id)} data-moment={m.id}>
              {pics[m.id] ? <img src={pics[m.id]} alt="" /> : null}
              <span>{m.place.title || m.courseTitle}</span>
            </button>
          </li>
        ))}
      </ul>
      {current && <Card key={current.id} m={current} picture={pics[current.id]} dock={dock} usesProof={usesProof} onTrash={() => void trash(current.id)} />}
      {said && (
        <p className="set-note" role="status">
          {said}{' '}
          {trashed && said === translate('dock.trashed') && (
            <button type="button" className="pane-btn" onClick={() =>
                void dock.restore(trashed).then(
                  () => (setTrashed(null), dock.setSaid('')),
                  (e) => dock.setSaid(translate('dock.saveFail', { e: errorText(e) })),
                )
              }>
              {translate('dock.restore')}
            </button>
          )}
        </p>
      )}
    </aside>
  );
}

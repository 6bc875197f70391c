// A panel's day: who presents now, the chair's live actions, the running order and the notes pane. While the panel
// sits today and its day is not over the screen reads the day again every 20 seconds.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Loading, ErrorLine } from '../../../frame/kit3';
import { arr, dateText, obj, str, type Json } from '../model';
import { juries, juryError, saveWork } from './api';
import { ReceiptLine, Tag, useChanges } from './parts';
import { dayActions, REFRESH_MS, refreshes, studentsLeft, timeText, type Tone } from './rules';

const STATE_TONE: Record<string, Tone> = { now: 'live', held: 'wait', absent: 'wait' };
const NOTE_MAX = 2000;

export function DayScreen({ jury, panel, onBack }: { jury: string; panel: number; onBack: () => void }) {
  const [day, setDay] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [sel, setSel] = useState<string | null>(null);
  const read = useCallback(async () => {
    try {
      setDay(obj(await juries.day(jury, panel)) ?? {});
      setErr(null);
    } catch (e) {
      setErr(translate('tt.j.err', { e: juryError(e) }));
    }
  }, [jury, panel]);
  const { busy, receipt, change } = useChanges(
    useCallback((a: Json) => setDay(a), []),
    read,
  );
  useEffect(() => {
    void read();
  }, [read]);
  const live = day !== null && refreshes(day);
  useEffect(() => {
    if (!live) return;
    const t = setInterval(() => void read(), REFRESH_MS);
    return () => clearInterval(t);
  }, [live, read]);

  const back = (
    <div className="jr-row">
      <Button kind="quiet" onClick={onBack}>
        ← {translate('tt.j.title')}
      </Button>
    </div>
  );
  if (!day)
    return (
      <section className="jr-day">
        {back}
        <h1>{translate('tt.j.panelN', { n: panel })}</h1>
        {err ? <ErrorLine>{err}</ErrorLine> : <Loading />}
      </section>
    );
  const j = obj(day.jury) ?? {};
  const p = obj(day.panel) ?? {};
  const may = obj(day.may) ?? {};
  const rows = arr<Json>(day.rows);
  const byId = new Map(rows.filter((r) => r.id !== undefined).map((r) => [String(r.id), r]));
  const cur = day.cur === null || day.cur === undefined ? null : byId.get(String(day.cur)) ?? null;
  const next = day.next === null || day.next === undefined ? null : byId.get(String(day.next)) ?? null;
  const shown = cur ?? next;
  const selected = (sel && byId.get(sel)) || shown;
  const guideWords = (s: Json) => (s.guide && s.co ? translate('tt.j.guideWith', { g: str(s.guide), co: str(s.co) }) : s.guide ? translate('tt.j.guide', { g: str(s.guide) }) : '');
  const people = [...arr<string>(p.jurors), ...arr<Json>(p.guests).map((g) => translate(g.how === 'call' ? 'tt.j.extCall' : 'tt.j.extBy', { name: str(g.name) }))];
  const sub = [translate('tt.j.stageOf', { stage: str(j.stage), grp: str(j.grp) }), arr<string>(j.days).map((d) => dateText(d, true)).join(', '), obj(day.you)?.chair ? translate('tt.j.youChair') : '', people.join(', ')].filter(Boolean);
  const act = (action: string, student?: unknown) => void change(() => juries.live(jury, panel, action, student), translate(`tt.j.r.live.${action}`));
  const actions = may.run === true ? dayActions(day.phase, day.cur, studentsLeft(day)) : [];
  return (
    <section className="jr-day" data-day={panel} data-phase={str(day.phase)}>
      {back}
      <h1>
        {translate('tt.j.panelN', { n: p.n ?? panel })}
        {p.room ? ` · ${str(p.room)}` : ''}
      </h1>
      <p className="jr-sum">{sub.join(' · ')}</p>
      <ReceiptLine r={receipt} />
      {err && <ErrorLine>{err}</ErrorLine>}
      <section className="jr-card jr-now" data-now>
        <h2>{translate('tt.j.now')}</h2>
        {day.today !== true ? (
          <p>{j.ended ? translate('tt.j.d.over') : translate('tt.j.d.notToday', { day: dateText(str(day.day), true) })}</p>
        ) : shown ? (
          <>
            <p className="jr-hint">{cur && cur.state === 'held' ? translate('tt.j.d.heldLine') : cur ? translate('tt.j.d.nowUntil', { to: timeText(cur.to) }) : translate('tt.j.d.first', { from: timeText(shown.from) })}</p>
            <p className="jr-big" data-now-name>
              {str(shown.name)}
            </p>
            <p className="jr-sum">{[guideWords(shown), cur && next ? translate('tt.j.d.nextAt', { name: str(next.name), from: timeText(next.from) }) : ''].filter(Boolean).join(' · ')}</p>
          </>
        ) : (
          <p>{translate(day.phase === 'done' ? 'tt.j.d.allDone' : 'tt.j.d.nobody')}</p>
        )}
        {actions.length > 0 && (
          <div className="jr-row">
            {actions.map((a) => (
              <Button key={a} kind={a === 'start' || a === 'next' ? 'primary' : 'plain'} disabled={busy} onClick={() => act(a)}>
                {translate(`tt.j.act.${a}`)}
              </Button>
            ))}
          </div>
        )}
        <p className="jr-hint">{translate(day.captions === 'on' ? 'tt.j.d.capOn' : 'tt.j.d.capOff')}</p>
      </section>
      {selected && <NotesPane key={String(selected.id)} jury={jury} student={selected} may={may} day={day} released={j.released === true} reread={read} />}
      <section className="jr-card" data-order>
        <h2>{translate('tt.j.d.order', { day: dateText(str(day.day), true) })}</h2>
        <ul className="jr-list jr-rows">
          {rows.map((r, i) =>
            r.brk ? (
              <li key={`b${i}`} className="jr-brk">
                {timeText(r.from)} · {r.what ? translate('tt.j.paused', { what: str(r.what) }) : translate(`tt.j.brk.${str(r.brk)}`)}
              </li>
            ) : (
              <li key={String(r.id)} className={selected && String(selected.id) === String(r.id) ? 'sel' : ''} data-row={String(r.id)} data-state={str(r.state)}>
                <button type="button" className="jr-open" onClick={() => setSel(String(r.id))}>
                  {r.from ? `${timeText(r.from)}–${timeText(r.to)}` : '—'} · {str(r.name)}
                  {!!(r.moved || r.note) && <span className="jr-sum">{[r.moved ? translate('tt.j.d.moved') : '', r.note ? translate('tt.j.d.noted') : ''].filter(Boolean).join(' · ')}</span>}
                </button>{' '}
                {str(r.state) && r.state !== 'planned' && <Tag tone={STATE_TONE[str(r.state)] ?? ''}>{translate(`tt.j.d.${str(r.state)}`)}</Tag>}
                {may.run === true && (r.state === 'next' || r.state === 'planned') && (
                  <Button kind="quiet" disabled={busy} onClick={() => act('later', r.id)}>
                    {translate('tt.j.presentLater')}
                  </Button>
                )}
              </li>
            ),
          )}
        </ul>
        <p className="jr-sum">
          {arr<Json>(day.otherDays)
            .map((o) => translate('tt.j.d.otherDay', { day: dateText(str(o.day), true), n: o.n }))
            .join(' ')}
        </p>
        <p className="jr-foot">{translate('tt.j.d.rule')}</p>
      </section>
    </section>
  );
}

function NotesPane({ jury, student, may, day, released, reread }: { jury: string; student: Json; may: Json; day: Json; released: boolean; reread: () => Promise<void> }) {
  const name = str(student.name);
  const saved = str(arr<Json>(day.notes).find((n) => String(n.student) === String(student.id))?.words);
  const [words, setWords] = useState(saved);
  const [work, setWork] = useState<Json | null>(null);
  const [saving, setSaving] = useState(false);
  const [said, setSaid] = useState<{ ok: boolean; t: string; s?: string } | null>(null);
  useEffect(() => {
    if (may.work !== true) return;
    juries.work(jury, student.id).then(
      (a) => setWork(obj(obj(a)?.handin) ?? {}),
      () => setWork(null),
    );
  }, [jury, student.id, may.work]);
  const open = async (f: Json) => {
    try {
      const file = obj(await juries.file(jury, student.id, f.n)) ?? {};
      const path = await saveWork(str(file.name) || str(f.name), str(file.data));
      setSaid({ ok: true, t: translate('tt.j.r.saved', { name: str(file.name) || str(f.name) }), s: path });
    } catch (e) {
      setSaid({ ok: false, t: translate('tt.j.r.notDone'), s: juryError(e) });
    }
  };
  const save = async () => {
    setSaving(true);
    try {
      await juries.note(jury, student.id, words);
      await reread();
      setSaid({ ok: true, t: translate('tt.j.r.noteSaved'), s: translate('tt.j.noteWho') });
    } catch (e) {
      setSaid({ ok: false, t: translate('tt.j.r.notDone'), s: juryError(e) });
    } finally {
      setSaving(false);
    }
  };
  const files = arr<Json>(work?.files);
  return (
    <section className="jr-card jr-notes" data-notes={String(student.id)}>
      <h2>{name}</h2>
      {may.work === true ? (
        work && (files.length > 0 ? (
          <div className="jr-row">
            {files.map((f) => (
              <Button key={String(f.n)} onClick={() => void open(f)}>
                {translate('tt.j.openFile', { name: str(f.name) })}
              </Button>
            ))}
          </div>
        ) : (
          <p className="jr-hint">{translate('tt.j.h.missing')}</p>
        ))
      ) : (
        <p className="jr-hint">{translate('tt.j.workNotShared')}</p>
      )}
      {work?.receipt ? <p className="jr-sum">{translate('tt.j.receipt', { r: str(work.receipt) })}</p> : null}
      {may.note === true ? (
        <>
          <label className="jr-field jr-wide">
            {translate('tt.j.notesOn', { name })}
            <textarea rows={4} maxLength={NOTE_MAX} value={words} placeholder={translate('tt.j.notePh')} data-note onChange={(e) => setWords(e.target.value.slice(0, NOTE_MAX))} />
          </label>
          <p className="jr-hint">{translate('tt.j.noteWho')}</p>
          <Button kind="primary" disabled={saving || words === saved} onClick={() => void save()}>
            {translate('tt.j.saveNotes')}
          </Button>
        </>
      ) : released ? (
        <p className="jr-hint">{translate('tt.j.notesGone')}</p>
      ) : null}
      {said && <ReceiptLine r={said} />}
      <p className="jr-foot">{translate('tt.j.noMarksShort')}</p>
    </section>
  );
}

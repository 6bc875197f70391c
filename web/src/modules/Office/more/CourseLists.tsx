// Course lists: each batch's courses for the next term, added from the catalogue, from past Springs or as new
// proposals, agreed by the batch's coordinator, and laid out onto the board as its first draft.
import { useCallback, useEffect, useState } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, Loading, ErrorLine } from '../../../frame/kit3';
import { $, arr, dateText, gate, momentText, obj, str, whoOf, type Json, type OfficeMe } from '../model';
import { SaidLine, undoIdOf, type Said } from './parts';
import './officeLists.css';
import {
  addBody,
  addedLine,
  BASKET_MAX,
  BATCH_KEY,
  batchWords,
  blocksOf,
  committeeFor,
  coordWords,
  CREDITS,
  currentTerm,
  deadlineSave,
  findCourses,
  fromTag,
  layoutState,
  onListTag,
  pastOffered,
  pastRuns,
  progGroup,
  rangesText,
  silentControl,
  stateLine,
  TITLE_MAX,
  type AddForm,
} from './lists';

const stored = () => {
  try {
    return localStorage.getItem(BATCH_KEY) ?? '';
  } catch {
    return '';
  }
};
const store = (id: string) => {
  try {
    localStorage.setItem(BATCH_KEY, id);
  } catch {
    // Without storage the batch is remembered for the page's life only.
  }
};
const when = (v: unknown) => (v ? momentText(str(v)) : '');
/** The undo of a change; `said` tells how the undo went ("Undone", or why not), after the list is read again. */
const undoOf = (a: unknown, after: () => void, said?: (s: Said) => void) => {
  const u = undoIdOf(a);
  if (!u) return {};
  if (!said) return { undo: () => void $.undo(u).then(after, after) };
  return {
    undo: () =>
      void $.undo(u).then(
        () => (after(), said({ ok: true, t: translate('om.rec.undone') })),
        (e) => (after(), said({ ok: false, t: translate('om.notDone'), s: errorText(e) })),
      ),
  };
};

/** The term these places work on, read again whenever the start-term panel closes (`rolling` turns false). */
export function useCurrentTerm(today: string, rolling = false) {
  const [term, setTerm] = useState<{ cur: Json | null; next: Json | null } | null>(null);
  useEffect(() => {
    if (rolling) return;
    let live = true;
    void $.termsList().then(
      (a) => {
        const terms = arr<Json>(obj(a)?.terms);
        const next = terms.filter((t) => t.history !== true && str(t.start) > today).sort((x, y) => str(x.start).localeCompare(str(y.start)))[0] ?? null;
        if (live) setTerm({ cur: currentTerm(terms, today), next });
      },
      () => live && setTerm({ cur: null, next: null }),
    );
    return () => void (live = false);
  }, [today, rolling]);
  return term;
}

function Basket({ f, set }: { f: AddForm; set: (f: AddForm) => void }) {
  return (
    <fieldset className="om-field">
      <legend>{translate('ol.add.as')}</legend>
      <label>
        <input type="radio" checked={f.kind === 'core'} onChange={() => set({ ...f, kind: 'core' })} /> {translate('ol.add.core')}
      </label>{' '}
      <label>
        <input type="radio" checked={f.kind === 'elective'} onChange={() => set({ ...f, kind: 'elective' })} /> {translate('ol.add.elective')}
      </label>
      {f.kind === 'elective' && (
        <>
          <label className="om-field">
            {translate('ol.add.basket')}
            <input maxLength={BASKET_MAX} value={f.basket} onChange={(e) => set({ ...f, basket: e.target.value })} data-field="basket" />
            <small className="om-note">{translate('ol.add.basketHint')}</small>
          </label>
          <label>
            <input type="checkbox" checked={f.together} onChange={(e) => set({ ...f, together: e.target.checked })} /> {translate('ol.add.together')}
          </label>
        </>
      )}
    </fieldset>
  );
}

function AddDialog({ term, batch, plan, close, done }: { term: string; batch: Json; plan: Json; close: () => void; done: (said: Said) => void }) {
  const [f, setF] = useState<AddForm>({ source: 'catalogue', code: '', title: '', credits: 4, kind: 'core', basket: '', together: false });
  const [find, setFind] = useState('');
  const [past, setPast] = useState<Json[] | null>(null);
  const [why, setWhy] = useState<string | null>(null);
  const rows = arr<Json>(batch.rows);
  const name = str(batch.name);
  useEffect(() => {
    if (f.source === 'past' && past === null) void $.pastSprings().then((a) => setPast(arr<Json>(obj(a)?.courses)), () => setPast([]));
  }, [f.source, past]);
  const add = async (form: AddForm) => {
    const body = addBody(str(batch.id), form);
    if (!body) return;
    try {
      const a = obj(await $.planAdd(term, body)) ?? {};
      const row = obj(a.row);
      const code = str(row?.code) || form.code || form.title.trim();
      const sub = addedLine(a, str(batch.state));
      const subText = sub ? translate(sub) : '';
      done({ ok: true, t: translate('ol.add.added', { code, batch: name }), s: subText, ...undoOf(a, () => done(null)) });
    } catch (e) {
      setWhy(errorText(e));
    }
  };
  const ranLine = (c: Json) => {
    const r = pastRuns(c);
    return r.terms ? translate('ol.add.ran', { terms: r.terms, weeks: rangesText(r.weeks, translate) }) : translate('ol.add.notRan');
  };
  const pastAll = past ?? [];
  const pastFor = (code: string) => pastAll.find((c) => str(c.code) === code);
  const list = f.source === 'catalogue' ? findCourses(arr<Json>(plan.catalogue), find) : pastOffered(pastAll, rows, str(batch.id), find);
  const c = committeeFor(str(batch.prog));
  return (
    <section className="om-form om-cell" role="dialog" aria-label={translate('ol.add.title', { batch: name })} data-add-dialog>
      <h3>{translate('ol.add.title', { batch: name })}</h3>
      <fieldset className="om-field">
        <legend>{translate('ol.add.where')}</legend>
        {(['catalogue', 'past', 'new'] as const).map((s) => (
          <label key={s}>
            <input type="radio" name="ol-source" checked={f.source === s} onChange={() => setF({ ...f, source: s, code: '' })} data-source={s} /> {translate(`ol.add.src.${s}`)}{' '}
          </label>
        ))}
      </fieldset>
      {f.source !== 'new' ? (
        <>
          <label className="om-field">
            {translate('ol.add.find')}
            <input value={find} onChange={(e) => setFind(e.target.value)} data-field="find" />
          </label>
          <Basket f={f} set={setF} />
          {f.source === 'past' && <p className="om-note">{translate('ol.add.pastLede')}</p>}
          {f.source === 'past' && past === null ? (
            <Loading />
          ) : list.length === 0 ? (
            <p>{translate(f.source === 'catalogue' ? 'ol.add.noneCat' : 'ol.add.nonePast')}</p>
          ) : (
            <ul className="om-list" data-found>
              {list.map((x) => {
                const code = str(x.code);
                const tag = onListTag(rows, code);
                const ran = f.source === 'past' ? x : pastFor(code);
                return (
                  <li key={code} data-code={code}>
                    <strong>{code}</strong> {str(x.title)} · {translate('ol.add.credits', { n: x.credits ?? '—' })} · {ran ? ranLine(ran) : translate('ol.add.notRan')}
                    {f.source === 'past' && ran && pastRuns(ran).who.length ? ` · ${pastRuns(ran).who.join(', ')}` : ''}{' '}
                    {tag ? (
                      <span className="om-tag">{translate(tag.key, { b: tag.b })}</span>
                    ) : (
                      <Button onClick={() => void add({ ...f, code })}>{translate('ol.add.add')}</Button>
                    )}
                  </li>
                );
              })}
            </ul>
          )}
        </>
      ) : (
        <>
          <label className="om-field">
            {translate('ol.add.newTitle')}
            <input maxLength={TITLE_MAX} value={f.title} onChange={(e) => setF({ ...f, title: e.target.value })} data-field="title" />
          </label>
          <Basket f={f} set={setF} />
          <label className="om-field">
            {translate('ol.add.proposed')}
            <select value={f.credits} onChange={(e) => setF({ ...f, credits: Number(e.target.value) })}>
              {CREDITS.map((n) => (
                <option key={n} value={n}>
                  {n}
                </option>
              ))}
            </select>
          </label>
          <p>
            <span className="om-tag">{translate('ol.add.needs', { c })}</span> <span className="om-note">{translate('ol.add.newNote', { c })}</span>
          </p>
          <Button kind="primary" disabled={!addBody(str(batch.id), f)} onClick={() => void add(f)}>
            {translate('ol.add.propose')}
          </Button>
        </>
      )}
      {why && <ErrorLine>{why}</ErrorLine>}
      <Button onClick={close}>{translate('om.cancel')}</Button>
    </section>
  );
}

function ChangeDialog({ term, batch, row, names, close, done }: { term: string; batch: Json; row: Json; names: string[]; close: () => void; done: (said: Said) => void }) {
  const isNew = str(row.source) === 'new';
  const had = arr<string>(row.teachers).map(String);
  const [teachers, setTeachers] = useState<string[]>(() => [...had, ...Array(Math.max(3, had.length + 1) - had.length).fill('')]);
  const [title, setTitle] = useState(str(row.title));
  const [f, setF] = useState<AddForm>({ source: 'catalogue', code: str(row.code), title: '', credits: 4, kind: str(row.kind) === 'elective' ? 'elective' : 'core', basket: str(row.basket), together: row.runsTogether === true });
  const [why, setWhy] = useState<string | null>(null);
  const code = str(row.code) || str(row.title);
  const name = str(batch.name);
  const onBoard = !!row.off;
  const save = async () => {
    const chosen = [...new Set(teachers.filter(Boolean))];
    const body: Json = { teachers: chosen, kind: f.kind, ...(f.kind === 'elective' ? { basket: f.basket.trim(), runsTogether: f.together } : {}) };
    if (isNew && title.trim() !== str(row.title)) body.title = title.trim();
    try {
      const a = await $.planEdit(term, row.id, body);
      const moved = onBoard && chosen.join('|') !== had.join('|');
      done({ ok: true, t: translate('ol.ch.changed', { code, batch: name }), s: moved ? translate('ol.add.onBoard') : '', ...undoOf(a, () => done(null)) });
    } catch (e) {
      setWhy(errorText(e));
    }
  };
  const remove = async () => {
    try {
      const a = await $.planRemove(term, row.id);
      done({ ok: true, t: translate('ol.ch.removed', { code, batch: name }), s: onBoard ? translate('ol.ch.dropped') : '', ...undoOf(a, () => done(null)) });
    } catch (e) {
      setWhy(errorText(e));
    }
  };
  return (
    <section className="om-form om-cell" role="dialog" aria-label={translate('ol.ch.title', { code, batch: name })} data-change-dialog>
      <h3>{translate('ol.ch.title', { code, batch: name })}</h3>
      {isNew && (
        <label className="om-field">
          {translate('ol.add.newTitle')}
          <input maxLength={TITLE_MAX} value={title} onChange={(e) => setTitle(e.target.value)} />
        </label>
      )}
      {teachers.map((t, i) => (
        <label key={i} className="om-field">
          {translate('ol.ch.teacher', { n: i + 1 })}
          <select value={t} onChange={(e) => setTeachers(teachers.map((x, j) => (j === i ? e.target.value : x)))}>
            <option value="">{translate('ol.ch.none')}</option>
            {[...new Set([...names, ...had])].map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
        </label>
      ))}
      <Basket f={f} set={setF} />
      {onBoard && <p className="om-note">{translate('ol.ch.onBoardNote')}</p>}
      {why && <ErrorLine>{why}</ErrorLine>}
      <div className="om-acts">
        <Button kind="primary" disabled={f.basket.length > BASKET_MAX} onClick={() => void save()}>
          {translate('ol.ch.save')}
        </Button>
        <Button onClick={() => void remove()}>{translate('ol.ch.remove')}</Button>
        <Button onClick={close}>{translate('om.cancel')}</Button>
      </div>
    </section>
  );
}

function Layout({ term, termName, plan, reread, done, go }: { term: string; termName: string; plan: Json; reread: () => void; done: (said: Said) => void; go: (place: string) => void }) {
  const st = layoutState(plan);
  const [dry, setDry] = useState<Json | null>(null);
  const [busy, setBusy] = useState(false);
  const first = !plan.layout;
  const open = async () => {
    setBusy(true);
    try {
      setDry(obj(await $.layout(term, {})) ?? {});
    } catch (e) {
      done({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    } finally {
      setBusy(false);
    }
  };
  const lay = async () => {
    setBusy(true);
    try {
      const a = obj(await $.layout(term, { dry: false, version: dry?.version })) ?? {};
      const n = (obj(a.counts) ?? obj(dry?.counts) ?? {}) as Json;
      setDry(null);
      reread();
      const openBoard = () => go('board');
      if (first)
        done({
          ok: true,
          t: translate('ol.lay.laid', { term: termName, n: n.courses ?? 0 }),
          s: translate('ol.lay.laidSub', { m: n.placed ?? 0, k: n.toPlace ?? 0 }),
          undo: () => void $.layout(term, { undo: true }).then(() => (done({ ok: true, t: translate('ol.lay.undone') }), reread())),
          open: openBoard,
        } as Said);
      else done({ ok: true, t: translate('ol.lay.kept', { n: arr(a.ops).length }), s: translate('ol.lay.keptSub', { lists: n.lists ?? 0 }) });
    } catch (e) {
      done({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    } finally {
      setBusy(false);
    }
  };
  const counts = (obj(dry?.counts) ?? {}) as Json;
  const agreed = arr<Json>(dry?.batches).filter((b) => b.state === 'agreed');
  const waiting = arr<Json>(dry?.batches).filter((b) => b.state !== 'agreed');
  return (
    <div className="om-cell" data-layout>
      <Button kind="primary" disabled={st.disabled || busy} onClick={() => void open()}>
        {translate(st.key)}
      </Button>{' '}
      <span className="om-note">{translate(st.note.key, st.note.vars)}</span>
      {dry && (
        <section role="dialog" aria-label={translate(st.key)} data-layout-dialog>
          <h3>{translate(st.key)}</h3>
          <p>
            {dry.first !== false
              ? translate('ol.lay.dryFirst', { term: termName, n: counts.courses ?? 0, m: counts.placed ?? 0, k: counts.toPlace ?? 0 })
              : translate('ol.lay.dryMore', { lists: counts.lists ?? 0, n: counts.courses ?? 0, j: counts.joins ?? 0, m: counts.placed ?? 0, k: counts.toPlace ?? 0 })}
          </p>
          {agreed.length > 0 && <p>{agreed.map((b) => str(b.name)).join(', ')}</p>}
          {waiting.length > 0 && <p className="om-note">{translate('ol.lay.notAgreed', { list: waiting.map((b) => str(b.name)).join(', ') })}</p>}
          <p className="om-note">{translate(dry.first !== false ? 'ol.lay.roomsNote' : 'ol.lay.changesNote')}</p>
          <Button kind="primary" disabled={busy || !counts.courses} onClick={() => void lay()}>
            {translate(st.key)}
          </Button>{' '}
          <Button onClick={() => setDry(null)}>{translate('om.cancel')}</Button>
        </section>
      )}
    </div>
  );
}

/** The course lists' deadline: read only without the `agreeFor` gate, else a date field with Save. */
function DeadlineControl({ term, plan, today, open, reread, done }: { term: string; plan: Json; today: string; open: boolean; reread: () => void; done: (said: Said) => void }) {
  const held = str(plan.deadline);
  const [value, setValue] = useState(held);
  const [saving, setSaving] = useState(false);
  useEffect(() => setValue(held), [held]);
  if (!open) return held ? <p data-deadline>{translate('ol.dl.due', { date: dateText(held) })}</p> : null;
  const st = deadlineSave(value, held, today, saving);
  const save = async () => {
    setSaving(true);
    try {
      const a = await $.planDeadline(term, value || null);
      reread();
      done({
        ok: true,
        t: value ? translate('ol.dl.set', { date: dateText(value) }) : translate('ol.dl.cleared'),
        ...undoOf(a, reread, done),
      });
    } catch (e) {
      done({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    } finally {
      setSaving(false);
    }
  };
  return (
    <div className="om-cell" data-deadline>
      <label className="om-field">
        {translate('ol.dl.field')}
        <input type="date" min={today} value={value} onChange={(e) => setValue(e.target.value)} data-field="lists-due" />
      </label>{' '}
      <Button disabled={st.disabled} onClick={() => void save()}>
        {translate('ol.ch.save')}
      </Button>
      {st.past && <ErrorLine>{translate('ol.dl.past')}</ErrorLine>}
      <p className="om-note">{translate('ol.dl.note')}</p>
    </div>
  );
}

/** Reminding a silent batch coordinator and agreeing the list for them, after the deadline and a reminder. */
function SilentCoordinator({ term, batch, open, reread, done }: { term: string; batch: Json; open: boolean; reread: () => void; done: (said: Said) => void }) {
  const [busy, setBusy] = useState(false);
  const c = silentControl(batch, open);
  if (c.kind === 'none') return null;
  if (c.kind === 'note') return <p data-agreed-for>{translate('ol.af.agreedFor', { note: c.note })}</p>;
  const name = str(batch.name);
  const id = str(batch.id);
  const act = async (call: () => Promise<unknown>, said: (a: Json) => Said) => {
    setBusy(true);
    try {
      const a = obj(await call()) ?? {};
      reread();
      done({ ...said(a)!, ...undoOf(a, reread, done) });
    } catch (e) {
      done({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    } finally {
      setBusy(false);
    }
  };
  const remind = () =>
    act(
      () => $.remindList(term, id),
      (a) => {
        const n = typeof a.n === 'number' ? a.n : typeof a.told === 'number' ? a.told : arr(batch.coordinators).length;
        return { ok: true, t: translateCount('ol.af.reminded', n, { n, batch: name }) };
      },
    );
  const agreeFor = () => act(() => $.agreeFor(term, id, str(batch.hash)), () => ({ ok: true, t: translate('ol.af.agreed', { batch: name }), s: translate('ol.af.agreedSub') }));
  return (
    <div className="om-cell" data-silent-coordinator={id}>
      <p>{c.reminded ? translate('ol.af.remindedAt', { at: momentText(c.reminded) }) : translate('ol.af.notReminded')}</p>
      <div className="om-acts">
        <Button disabled={busy || !c.mayRemind} onClick={() => void remind()}>
          {translate('ol.af.remind', { batch: name })}
        </Button>
        <Button disabled={busy || !c.mayAgreeFor} onClick={() => void agreeFor()}>
          {translate('ol.af.agreeFor')}
        </Button>
      </div>
      {!c.mayAgreeFor && c.why && <p className="om-note">{c.why}</p>}
      <p className="om-note">{translate('ol.af.foot')}</p>
    </div>
  );
}

export interface ListsPlaceProps {
  me: OfficeMe;
  narrow: boolean;
  go: (place: string) => void;
  /** Opens the start-term panel when the caller may start the next term. */
  startTerm?: () => void;
  rolling?: boolean;
}

export function ListsPlace({ me, narrow, go, startTerm, rolling = false }: ListsPlaceProps) {
  const term = useCurrentTerm(me.today, rolling);
  const key = str(term?.cur?.key);
  const [plan, setPlan] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [shown, setShown] = useState(stored);
  const [said, setSaid] = useState<Said>(null);
  const [dialog, setDialog] = useState<{ kind: 'add' } | { kind: 'change'; row: Json } | null>(null);
  const reread = useCallback(async () => {
    if (!key) return;
    try {
      setPlan(obj(await $.plan(key)) ?? {});
      setErr(null);
    } catch (e) {
      setErr(errorText(e));
    }
  }, [key]);
  useEffect(() => void reread(), [reread]);
  const head = (
    <>
      <h1>{translate('ol.l.title')}</h1>
      <p>{[me.dept.short, str(obj(plan?.term)?.name) || str(term?.cur?.name), translate('ol.l.draft')].filter(Boolean).join(' · ')}</p>
    </>
  );
  if (!term) return <Loading />;
  if (!term.cur) {
    const next = str(term.next?.name);
    return (
      <section className="om-page" data-place="lists">
        {head}
        <p>{me.can.term === true ? translate('ol.l.noTerm') : next ? translate('ol.l.noTermOther', { term: next }) : translate('ol.l.noTermOtherNext')}</p>
        {me.can.term === true && !narrow && next && startTerm && <Button onClick={startTerm}>{translate('ol.l.start', { term: next })}</Button>}
      </section>
    );
  }
  if (err)
    return (
      <section className="om-page" data-place="lists">
        {head}
        <ErrorLine>{translate('ol.l.readErr', { e: err })}</ErrorLine>
      </section>
    );
  if (!plan) return <Loading />;
  const termName = str(obj(plan.term)?.name) || str(term.cur.name);
  const batches = arr<Json>(plan.batches);
  const batch = batches.find((b) => str(b.id) === shown) ?? batches[0] ?? null;
  const may = (obj(batch?.may) ?? {}) as Json;
  const editing = !narrow;
  const agreeForOpen = gate(whoOf(me), 'agreeFor') === true;
  const afterChange = (s: Said) => {
    setSaid(s);
    setDialog(null);
    void reread();
  };
  const agree = async () => {
    if (!batch) return;
    const name = str(batch.name);
    try {
      const a = await $.agree(key, str(batch.id), str(batch.hash));
      afterChange({ ok: true, t: translate('ol.l.agreed', { batch: name }), s: translate('ol.l.agreedSub'), ...undoOf(a, () => void reread(), setSaid) });
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notDone'), s: errorText(e) });
      void reread();
    }
  };
  const reopen = async () => {
    if (!batch) return;
    try {
      const a = await $.reopen(key, str(batch.id));
      afterChange({ ok: true, t: translate('ol.l.reopened', { batch: str(batch.name) }), ...undoOf(a, () => void reread(), setSaid) });
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    }
  };
  const groups = (['BDes', 'MDes', 'PhD', 'other'] as const).map((g) => ({ g, list: batches.filter((b) => progGroup(str(b.prog)) === g) })).filter((x) => x.list.length);
  const line = batch ? stateLine(batch, may.agree === true) : null;
  const names = [...new Set(batches.flatMap((b) => arr<Json>(b.rows).flatMap((r) => arr<string>(r.teachers).map(String))))].sort();
  const openSaid = (said as (Said & { open?: () => void }) | null)?.open;
  return (
    <section className="om-page" data-place="lists">
      {head}
      {editing && plan.canLayout === true && <Layout term={key} termName={termName} plan={plan} reread={() => void reread()} done={setSaid} go={go} />}
      <SaidLine said={said} />
      {openSaid && <Button onClick={openSaid}>{translate('ol.lay.open')}</Button>}
      <p>{translate(may.agree === true ? 'ol.l.ledeCoord' : 'ol.l.ledeTtc')}</p>
      {editing && 'deadline' in plan && <DeadlineControl term={key} plan={plan} today={me.today} open={agreeForOpen} reread={() => void reread()} done={setSaid} />}
      {narrow && <p className="om-note">{translate('ol.l.phone')}</p>}
      {!batch ? (
        <p>{translate('ol.l.noBatch', { term: termName })}</p>
      ) : (
        <>
          <nav className="om-picker" data-batches>
            {groups.map(({ g, list }) => (
              <div key={g} role="group" aria-label={translate(`ol.l.g.${g}`)}>
                <h4>{translate(`ol.l.g.${g}`)}</h4>
                {list.map((b) => (
                  <button
                    key={str(b.id)}
                    type="button"
                    className="om-wkbtn"
                    aria-pressed={b === batch}
                    data-batch={str(b.id)}
                    onClick={() => {
                      store(str(b.id));
                      setShown(str(b.id));
                      setDialog(null);
                    }}
                  >
                    {str(b.name)} <small>{batchWords(b)}</small> <span className="om-tag">{translate(`tt.ls.st.${str(b.state, 'waiting')}`)}</span>
                  </button>
                ))}
              </div>
            ))}
          </nav>
          <article className="om-card" data-list={str(batch.id)} data-state={str(batch.state, 'waiting')}>
            <h2>{[str(batch.name), batchWords(batch), coordWords(arr<string>(batch.coordinators).map(String), translate)].filter(Boolean).join(' · ')}</h2>
            <p>
              <span className={`om-tag ${str(batch.state) === 'agreed' ? 'confirmed' : ''}`}>{translate(`tt.ls.st.${str(batch.state, 'waiting')}`)}</span>{' '}
              {line && translate(line.key, { ...line.vars, when: when(line.vars.when) })}
            </p>
            <div className="om-acts">
              {may.plan === true && editing && <Button onClick={() => setDialog({ kind: 'add' })}>{translate('ol.l.add')}</Button>}
              {may.agree === true && editing && (str(batch.state) === 'agreed' ? <Button onClick={() => void reopen()}>{translate('ol.l.reopen')}</Button> : <Button kind="primary" onClick={() => void agree()}>{translate('ol.l.agree')}</Button>)}
            </div>
            {dialog?.kind === 'add' && <AddDialog term={key} batch={batch} plan={plan} close={() => setDialog(null)} done={afterChange} />}
            {dialog?.kind === 'change' && <ChangeDialog term={key} batch={batch} row={dialog.row} names={names} close={() => setDialog(null)} done={afterChange} />}
            {arr(batch.rows).length === 0 ? (
              <p>{translate('ol.l.empty')}</p>
            ) : (
              blocksOf(arr<Json>(batch.rows)).map((blk) => (
                <table key={blk.key} className="om-holders" data-block={blk.key}>
                  <caption>
                    {(blk.key === 'core' ? translate('ol.l.core') : blk.basket ? translate('ol.l.basket', { b: blk.basket }) : translate('ol.l.electives')) + (blk.together ? ` · ${translate('ol.l.together')}` : '')}
                  </caption>
                  <thead>
                    <tr>
                      <th>{translate('tt.csv.code')}</th>
                      <th>{translate('ol.l.col.course')}</th>
                      <th>{translate('tt.csv.credits')}</th>
                      <th>{translate('tt.csv.weeks')}</th>
                      <th>{translate('ol.l.col.from')}</th>
                      {may.plan === true && editing && <th />}
                    </tr>
                  </thead>
                  <tbody>
                    {blk.rows.map((r) => {
                      const tag = fromTag(r);
                      const teachers = arr<string>(r.teachers).map(String);
                      return (
                        <tr key={str(r.id)} data-row={str(r.code) || str(r.id)}>
                          <td>{str(r.code) || '—'}</td>
                          <td>
                            {str(r.title)} · {teachers.length ? teachers.join(', ') : translate('ol.l.noTeacher')} · {str(r.room) || translate('ol.l.noRoom')}
                          </td>
                          <td>{r.credits === null || r.credits === undefined ? '—' : str(r.source) === 'new' ? translate('ol.l.proposed', { n: r.credits }) : String(r.credits)}</td>
                          <td>{rangesText(r.weeks, translate)}</td>
                          <td>
                            <span className="om-tag">{translate(tag.key, { c: tag.c })}</span>
                          </td>
                          {may.plan === true && editing && (
                            <td>
                              <Button onClick={() => setDialog({ kind: 'change', row: r })}>{translate('ol.l.change')}</Button>
                            </td>
                          )}
                        </tr>
                      );
                    })}
                  </tbody>
                </table>
              ))
            )}
            {batch.onBoard === true && <p className="om-note">{translate('ol.l.onBoard')}</p>}
          </article>
          {editing && <SilentCoordinator key={str(batch.id)} term={key} batch={batch} open={agreeForOpen} reread={() => void reread()} done={setSaid} />}
        </>
      )}
      <p className="om-note">{translate('ol.l.foot')}</p>
    </section>
  );
}

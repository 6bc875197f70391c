// My batch: one batch's term for its coordinator, in folding sections, with the rounds, group and "what is wrong"
// dialogs. Changes are offered on a wide window only; every change reads the page again.
import { useCallback, useEffect, useState, type ReactNode } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, Loading, ErrorLine } from '../../../frame/kit3';
import { $, arr, chooseTerm, obj, str, termOf, type Json, type OfficeMe } from '../model';
import { askBus, usable, wrennaState } from '../more';
import {
  chosenBatch,
  clashSummary,
  currentTerm,
  datesText,
  handOver,
  LIST_TAGS,
  listSummary,
  monthName,
  namesText,
  needsOf,
  openAtFirst,
  openClashes,
  panelsSummary,
  repliesSummary,
  repliesTag,
  replyTone,
  roundsSummary,
  rowTag,
  say,
  shortDate,
  shortDay,
  storeBatch,
  storedBatch,
  visitTag,
  weekOf,
  weeksOf,
  weeksWords,
  type GroupKind,
  type Section,
  type Tone,
  type Week,
} from './rules';
import { barLabel, batchWords, clashText, daysWords, laneRows, teachersText, visitLineText } from './words';
import { GroupDialog, RoundsDialog, WrongDialog } from './Dialogs';

export interface Receipt {
  t: string;
  s?: string;
  colour?: 'danger' | 'live';
  undo?: () => Promise<string>;
  stay?: boolean;
}

export interface BatchPlaceProps {
  me: OfficeMe;
  narrow: boolean;
  say: (r: Receipt) => void;
  /** Goes to another Office place by its name. */
  go: (place: string) => void;
  /** Selects an offering on the board model the place was opened with. */
  select: (off: string) => void;
  /** Switches the Office to the term this place shows, when it is not the chosen one. */
  onTerm?: (key: string) => void;
}

export const errText = (e: unknown): string => errorText(e).replace(/^Error: /, '');

export function Tag({ tone, children }: { tone: Tone; children: ReactNode }) {
  return <span className={`ob-tag is-${tone}`}>{children}</span>;
}

function Fold(p: { id: Section; title: string; summary: string; tag?: ReactNode; open: boolean; toggle: () => void; children: ReactNode }) {
  return (
    <section className="ob-sec" data-section={p.id}>
      <button type="button" className="ob-head" aria-expanded={p.open} onClick={p.toggle}>
        <span className="ob-title">{p.title}</span>
        <span className="ob-sum">{p.summary}</span>
        {p.tag}
        <span className="ob-chev" aria-hidden="true">
          {p.open ? '▴' : '▾'}
        </span>
      </button>
      {p.open && <div className="ob-body">{p.children}</div>}
    </section>
  );
}

/** The term these places show: the current term, else the chosen one; the Office follows it. */
export function usePlaceTerm(me: OfficeMe, onTerm: (key: string) => void = chooseTerm): string | null {
  const [term, setTerm] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    void $.termsList()
      .catch(() => null)
      .then((a) => {
        if (!live) return;
        const now = currentTerm(arr<Json>(obj(a)?.terms), me.today) ?? termOf();
        if (now !== termOf()) onTerm(now);
        setTerm(now);
      });
    return () => void (live = false);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the term is settled once per identity
  }, [me]);
  return term;
}

type Dlg = { kind: 'rounds' } | { kind: 'group'; group: GroupKind; row: Json | null } | { kind: 'wrong' } | null;

export function BatchPlace(props: BatchPlaceProps) {
  const { me, narrow } = props;
  const wide = !narrow;
  const term = usePlaceTerm(me, props.onTerm);
  const [list, setList] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [sel, setSel] = useState('');
  const [month, setMonth] = useState<string | null>(null);
  const [page, setPage] = useState<Json | null>(null);
  const [open, setOpen] = useState<Set<Section> | null>(null);
  const [dlg, setDlg] = useState<Dlg>(null);
  const [busy, setBusy] = useState(false);
  const [assistant, setAssistant] = useState(() => usable(wrennaState.get()));
  useEffect(() => wrennaState.sub(() => setAssistant(usable(wrennaState.get()))), []);

  useEffect(() => {
    if (!term) return;
    let live = true;
    setList(null);
    $.batches(term).then(
      (a) => {
        if (!live) return;
        const l = obj(a) ?? {};
        setList(l);
        setErr(null);
        setSel(chosenBatch(arr<Json>(l.batches), storedBatch()));
      },
      (e) => live && setErr(errText(e)),
    );
    return () => void (live = false);
  }, [term]);

  const read = useCallback(async () => {
    if (!sel || !term) return;
    try {
      const p = obj(await $.batchPage(sel, month, term)) ?? {};
      setPage(p);
      setErr(null);
      setOpen((o) => o ?? openAtFirst(p));
    } catch (e) {
      setErr(errText(e));
    }
  }, [sel, month, term]);
  useEffect(() => void read(), [read]);

  const change: Change = async (call, ok, rereadFirst = false) => {
    setBusy(true);
    try {
      const a = obj(await call()) ?? {};
      await read();
      const id = a.undo === undefined || a.undo === null ? null : String(a.undo);
      props.say({
        ...(typeof ok === 'function' ? ok(a) : ok),
        colour: 'live',
        ...(id
          ? {
              undo: async () => {
                await $.undo(id);
                await read();
                return translate('tt.b.rc.undone');
              },
            }
          : {}),
      });
      return true;
    } catch (e) {
      if (rereadFirst) await read();
      props.say({ t: translate('tt.b.rc.fail'), s: errText(e), colour: 'danger', stay: true });
      return false;
    } finally {
      setBusy(false);
    }
  };
  const toBoard = (off: string | null) => {
    const t = str(obj(page?.term)?.key) || term || termOf();
    handOver({ off, term: t });
    chooseTerm(t);
    props.go('board');
  };

  const batches = arr<Json>(list?.batches);
  const b = obj(page?.batch) ?? {};
  const shown = page && str(b.id) === sel ? page : null;
  const t = obj(shown?.term) ?? {};
  const head = (
    <>
      <h1>{translate('tt.b.title')}</h1>
      <p className="ob-sub">{shown ? [str(b.name), batchWords(b), str(t.name)].filter(Boolean).join(' · ') : me.dept.short}</p>
    </>
  );
  if (err)
    return (
      <section className="ob-page" data-place="batch">
        {head}
        <ErrorLine>{translate('tt.b.err', { e: err })}</ErrorLine>
      </section>
    );
  if (!list)
    return (
      <section className="ob-page" data-place="batch">
        {head}
        <Loading />
      </section>
    );
  if (!batches.length)
    return (
      <section className="ob-page" data-place="batch">
        {head}
        <p>{translate('tt.b.none', { term: str(obj(list.term)?.name) })}</p>
      </section>
    );

  const toggle = (s: Section) =>
    setOpen((o) => {
      const n = new Set(o ?? []);
      if (n.has(s)) n.delete(s);
      else n.add(s);
      return n;
    });
  const isOpen = (s: Section) => open?.has(s) ?? false;
  const may = obj(shown?.may) ?? {};
  const needs = shown ? needsOf(shown) : [];
  const batchName = str(b.name);
  const weeks = weeksOf(shown?.weeks);

  const sections = (which: Section[]) =>
    shown &&
    which.map((s) => {
      const common = { open: isOpen(s), toggle: () => toggle(s) };
      switch (s) {
        case 'list':
          return <ListSection key={s} page={shown} wide={wide} busy={busy} change={change} go={props.go} {...common} />;
        case 'visit':
          return <VisitSection key={s} page={shown} wide={wide} busy={busy} change={change} month={setMonth} wrong={() => setDlg({ kind: 'wrong' })} {...common} />;
        case 'clashes':
          return (
            <ClashSection
              key={s}
              page={shown}
              ask={wide && may.wrenna === true && assistant}
              board={toBoard}
              askAbout={(off) => {
                props.select(off);
                askBus.ask(off);
              }}
              {...common}
            />
          );
        case 'replies':
          return <RepliesSection key={s} page={shown} {...common} />;
        case 'rounds':
          return <RoundsSection key={s} page={shown} weeks={weeks} edit={wide && may.rounds === true} dialog={() => setDlg({ kind: 'rounds' })} {...common} />;
        case 'panels':
          return (
            <PanelsSection
              key={s}
              page={shown}
              edit={wide && may.rounds === true}
              busy={busy}
              dialog={(group, row) => setDlg({ kind: 'group', group, row })}
              remove={(group, row) =>
                void change(() => $.groupRemove(group, sel, row.n, term ?? undefined), {
                  t: translate(group === 'panels' ? 'tt.b.g.rcPanelOff' : 'tt.b.g.rcCogOff', { n: row.n }),
                })
              }
              {...common}
            />
          );
        case 'who':
          return <WhoSection key={s} page={shown} headWord={me.words.head} {...common} />;
      }
    });

  return (
    <section className="ob-page" data-place="batch" data-batch={sel}>
      {head}
      {batches.length > 1 && (
        <label className="ob-field">
          {translate('tt.b.pick')}
          <select
            value={sel}
            onChange={(e) => {
              storeBatch(e.target.value);
              setSel(e.target.value);
              setPage(null);
              setOpen(null);
              setMonth(null);
            }}
          >
            {batches.map((x) => (
              <option key={str(x.id)} value={str(x.id)}>
                {str(x.name)}
              </option>
            ))}
          </select>
        </label>
      )}
      <p className="ob-lede">{translate('tt.b.lede')}</p>
      {narrow && <p className="ob-note">{translate('tt.b.phone')}</p>}
      {t.history === true && <p className="ob-note">{translate('tt.b.history')}</p>}
      {!shown ? (
        <Loading />
      ) : (
        <>
          <h2>{translate('tt.b.need')}</h2>
          {needs.length ? sections(needs) : <p className="ob-note">{translate('tt.b.needNone')}</p>}
          <Lane page={shown} weeks={weeks} narrow={narrow} board={toBoard} select={props.select} />
          <h2>{translate('tt.b.rest')}</h2>
          {sections((['list', 'clashes', 'replies', 'rounds', 'panels', 'visit', 'who'] as Section[]).filter((s) => !needs.includes(s)))}
        </>
      )}
      {dlg?.kind === 'rounds' && shown && (
        <RoundsDialog
          batch={batchName}
          term={t}
          rounds={shown.rounds}
          close={() => setDlg(null)}
          save={(rounds) => change(() => $.putRounds(sel, rounds, term ?? undefined), { t: translate('tt.b.p.rc', { batch: batchName }), s: translate('tt.b.p.rcSub') })}
        />
      )}
      {dlg?.kind === 'group' && shown && (
        <GroupDialog
          kind={dlg.group}
          row={dlg.row}
          people={arr<unknown>(shown.people).map(String)}
          close={() => setDlg(null)}
          save={(body) =>
            change(
              () => (dlg.row ? $.groupEdit(dlg.group, sel, dlg.row.n, body, term ?? undefined) : $.groupAdd(dlg.group, sel, body, term ?? undefined)),
              (a) => ({
                t: translate(dlg.group === 'panels' ? 'tt.b.g.rcPanel' : 'tt.b.g.rcCog', { n: a.n ?? dlg.row?.n ?? '' }),
                s: translate('tt.b.g.rcSub'),
              }),
            )
          }
        />
      )}
      {dlg?.kind === 'wrong' && shown && (
        <WrongDialog
          batch={batchName}
          month={monthName(str(obj(shown.visiting)?.month))}
          close={() => setDlg(null)}
          send={async (text) => {
            const m = str(obj(shown.visiting)?.month);
            try {
              await $.visitWrong(m, text, sel, term ?? undefined);
              setDlg(null);
              props.say({ t: translate('tt.md.wrongRc'), s: translate('tt.md.wrongRcSub'), colour: 'live' });
              void read();
            } catch (e) {
              props.say({ t: translate('tt.b.rc.fail'), s: errText(e), colour: 'danger', stay: true });
            }
          }}
        />
      )}
    </section>
  );
}

type Said = { t: string; s?: string };
type Change = (call: () => Promise<unknown>, ok: Said | ((answer: Json) => Said), rereadFirst?: boolean) => Promise<boolean>;
type FoldProps = { page: Json; open: boolean; toggle: () => void };

function ListSection({ page, wide, busy, change, go, ...f }: FoldProps & { wide: boolean; busy: boolean; change: Change; go: (p: string) => void }) {
  const list = obj(page.list) ?? {};
  const rows = arr<Json>(list.rows);
  const tag = LIST_TAGS[str(list.state)] ?? LIST_TAGS.waiting!;
  const agreed = obj(list.agreed);
  const batch = str(obj(page.batch)?.name);
  const b = str(obj(page.batch)?.id);
  const term = str(obj(page.term)?.key) || undefined;
  const may = obj(page.may) ?? {};
  return (
    <Fold id="list" title={translate('tt.b.l.title')} summary={say(listSummary(list))} tag={<Tag tone={tag.tone}>{translate(tag.key)}</Tag>} {...f}>
      {rows.length === 0 ? (
        <p>{translate('tt.ls.empty')}</p>
      ) : (
        <ul className="ob-rows">
          {rows.map((r, i) => {
            const tg = rowTag(r);
            const teachers = arr<unknown>(r.teachers).map(String);
            return (
              <li key={i}>
                <strong>{str(r.code) || translate('tt.b.l.new')}</strong> {str(r.title)} <Tag tone={tg.key === 'tt.b.l.approved' ? 'live' : 'plain'}>{say(tg)}</Tag>
                <br />
                <small>
                  {[
                    translate(r.kind === 'core' ? 'tt.b.l.core' : 'tt.b.l.elective'),
                    ...(str(r.basket) ? [translate('tt.ls.basket', { b: str(r.basket) })] : []),
                    teachers.length ? teachers.join(', ') : translate('tt.ls.noTeacher'),
                    translate('tt.b.l.credits', { n: r.credits ?? '—' }),
                  ].join(' · ')}
                </small>
              </li>
            );
          })}
        </ul>
      )}
      {agreed && str(agreed.forNote) && <p className="ob-note">{translate('tt.x.agreedFor', { note: str(agreed.forNote) })}</p>}
      {wide && may.agree === true && (
        <div className="ob-acts">
          {list.state === 'agreed' ? (
            <>
              <p>{translate('tt.b.l.agreedNext')}</p>
              <Button disabled={busy} onClick={() => void change(() => $.reopen(term, b), { t: translate('tt.ls.r.reopened', { batch }) })}>
                {translate('tt.b.l.reopen')}
              </Button>
            </>
          ) : (
            <>
              <Button
                kind="primary"
                disabled={busy}
                onClick={() => void change(() => $.agree(term, b, str(list.hash)), { t: translate('tt.ls.r.agreed', { batch }), s: translate('tt.ls.r.agreedSub') }, true)}
              >
                {translate('tt.b.l.agree')}
              </Button>
              <button type="button" className="ob-link" onClick={() => go('lists')}>
                {translate('tt.b.l.addOr')}
              </button>
              <p className="ob-note">{list.deadline ? translate('tt.b.l.dueNote', { due: shortDate(str(list.deadline)) }) : translate('tt.b.l.dueNoteNone')}</p>
            </>
          )}
        </div>
      )}
    </Fold>
  );
}

function VisitSection({
  page,
  wide,
  busy,
  change,
  month,
  wrong,
  ...f
}: FoldProps & { wide: boolean; busy: boolean; change: Change; month: (m: string) => void; wrong: () => void }) {
  const v = obj(page.visiting) ?? {};
  const lines = arr<Json>(v.lines);
  const m = str(v.month);
  const name = monthName(m);
  const check = obj(v.check) ?? {};
  const tag = visitTag(v);
  const batch = str(obj(page.batch)?.name);
  const b = str(obj(page.batch)?.id);
  const term = str(obj(page.term)?.key) || undefined;
  const who = new Set(lines.map((l) => str(l.who))).size;
  const months = arr<unknown>(v.months).map(String);
  const checked = check.state === 'checked';
  const finalYear = obj(page.batch)?.finalYear === true;
  return (
    <Fold
      id="visit"
      title={translate('tt.b.d.title', { month: name })}
      summary={lines.length ? translateCount('tt.b.d.line', who, { n: who }) : translate('tt.b.d.none')}
      tag={tag && <Tag tone={tag.tone}>{translate(tag.key)}</Tag>}
      {...f}
    >
      {months.length > 1 && (
        <label className="ob-field">
          {translate('tt.b.d.month')}
          <select value={m} onChange={(e) => month(e.target.value)}>
            {months.map((x) => (
              <option key={x} value={x}>
                {monthName(x)}
              </option>
            ))}
          </select>
        </label>
      )}
      <p>{translate('tt.b.d.lede', { batch })}</p>
      {lines.length === 0 ? (
        <p>{translate('tt.b.d.empty', { month: name })}</p>
      ) : (
        <ul className="ob-rows" data-visit-lines>
          {lines.map((l, i) => (
            <li key={i}>
              <strong>{str(l.who)}</strong> · {visitLineText(l)} · {daysWords(l.days)}
            </li>
          ))}
        </ul>
      )}
      {check.state === 'again' && !v.sent && <p className="ob-note">{translate('tt.vd.againWhy')}</p>}
      {checked && str(check.by) && <p className="ob-note">{translate('tt.vd.checkedBy', { who: str(check.by), when: shortDay(check.at) })}</p>}
      {v.sent ? <p className="ob-note">{translate('tt.vd.batchSent', { month: name })}</p> : null}
      {wide && v.checkable === true && (
        <div className="ob-acts">
          {!checked && (
            <Button
              kind="primary"
              disabled={busy}
              onClick={() =>
                void change(() => $.visitCheck(m, b, str(check.hash), term), { t: translate('tt.vd.rc.checked', { batch, month: name }), s: translate('tt.vd.rc.checkedSub') }, true)
              }
            >
              {translate('tt.b.d.check')}
            </Button>
          )}
          <Button disabled={busy} onClick={wrong}>
            {translate('tt.b.d.wrong')}
          </Button>
        </div>
      )}
      {!finalYear && lines.some((l) => l.kind === 'panel') && <p className="ob-note">{translate('tt.b.d.toConfirm')}</p>}
      <p className="ob-foot">{translate('tt.b.d.rule')}</p>
    </Fold>
  );
}

function Lane({ page, weeks, narrow, board, select }: { page: Json; weeks: Week[]; narrow: boolean; board: (off: string | null) => void; select: (off: string) => void }) {
  const lane = arr<Json>(page.lane);
  const t = obj(page.term) ?? {};
  const placed = lane.filter((e) => arr(e.pieces).length);
  const unplaced = lane.filter((e) => !arr(e.pieces).length);
  const from = page.source === 'draft' ? (t.published ? 'tt.b.lane.draft' : 'tt.b.lane.draftNotPub') : 'tt.b.lane.pub';
  return (
    <section className="ob-lane" data-lane>
      <h2>{translate('tt.b.lane.title')}</h2>
      <p className="ob-note">
        {translate(from)}{' '}
        <button type="button" className="ob-link" onClick={() => board(null)}>
          {translate('tt.b.lane.board')}
        </button>
      </p>
      {lane.length === 0 ? (
        <p>{translate(t.laidOut ? 'tt.b.lane.empty' : 'tt.b.lane.notLaid')}</p>
      ) : narrow ? (
        <ul className="ob-rows">
          {laneRows(lane, weeks).map((r) => (
            <li key={r.key}>
              <strong>{r.when}</strong> {r.dates} · {str(r.entry.code)} {str(r.entry.title)} · {teachersText(r.entry.fac)}{' '}
              {r.entry.clash ? <Tag tone="bad">{translate('tt.b.lane.clash')}</Tag> : null}
            </li>
          ))}
        </ul>
      ) : (
        <div className="ob-grid" style={{ gridTemplateColumns: `repeat(${Math.max(1, weeks.length)}, minmax(2.6em, 1fr))` }}>
          {weeks.map((w) => (
            <div key={w.n} className={`ob-wk${w.days === null ? ' is-off' : w.days < 3.5 ? ' is-short' : ''}`} style={{ gridColumn: `${w.n}`, gridRow: 1 }}>
              W{w.n}
              <br />
              <small>{shortDate(w.start)}</small>
            </div>
          ))}
          {placed.map((e, row) =>
            arr<unknown[]>(e.pieces).map((p, k) => {
              const a = Number(p[0]);
              const z = Number(p[1] ?? p[0]);
              return (
                <button
                  type="button"
                  key={`${row}.${k}`}
                  className={`ob-bar${e.clash ? ' is-clash' : ''}${e.type === 'Elective' ? ' is-elective' : ''}`}
                  style={{ gridColumn: `${a} / ${z + 1}`, gridRow: row + 2 }}
                  aria-label={barLabel(e)}
                  title={barLabel(e)}
                  data-off={str(e.off)}
                  onClick={() => select(str(e.off))}
                >
                  {str(e.code) || str(e.title)}
                </button>
              );
            }),
          )}
        </div>
      )}
      {unplaced.length > 0 && <p className="ob-note">{translate('tt.b.lane.unplaced', { codes: unplaced.map((e) => str(e.code) || str(e.title)).join(', ') })}</p>}
    </section>
  );
}

function ClashSection({ page, ask, board, askAbout, ...f }: FoldProps & { ask: boolean; board: (off: string | null) => void; askAbout: (off: string) => void }) {
  const all = arr<Json>(page.clashes);
  const open = openClashes(all);
  return (
    <Fold
      id="clashes"
      title={translate('tt.b.c.title')}
      summary={say(clashSummary(all))}
      tag={open.length ? <Tag tone="bad">{translate('tt.b.c.chip', { n: open.length })}</Tag> : undefined}
      {...f}
    >
      {all.length === 0 ? (
        <p>{translate('tt.b.c.noneLong')}</p>
      ) : (
        <ul className="ob-rows">
          {all.map((c, i) => {
            const isOpen = open.includes(c);
            const first = str(obj(c.a)?.off);
            return (
              <li key={str(c.key) || i} data-clash={str(c.key)}>
                {clashText(c)}{' '}
                {c.accepted === true ? (
                  <Tag tone="live">{translate('tt.b.c.accepted')}</Tag>
                ) : c.hard === false ? (
                  <Tag tone="plain">{translate('tt.b.c.check')}</Tag>
                ) : (
                  <Tag tone="bad">{translate('tt.b.c.open')}</Tag>
                )}
                {c.mine === false && <small> {translate('tt.b.c.notMine')}</small>}
                <div className="ob-acts">
                  <Button onClick={() => board(first || null)}>{translate('tt.b.c.openBoard')}</Button>
                  {isOpen && ask && first && <Button onClick={() => askAbout(first)}>{translate('tt.n.ask')}</Button>}
                </div>
              </li>
            );
          })}
        </ul>
      )}
      <p className="ob-foot">{translate('tt.b.c.foot')}</p>
    </Fold>
  );
}

function RepliesSection({ page, ...f }: FoldProps) {
  const r = obj(page.replies) ?? {};
  const tag = repliesTag(r);
  const rows = arr<Json>(r.rows);
  return (
    <Fold id="replies" title={translate('tt.b.r.title')} summary={repliesSummary(r)} tag={<Tag tone={tag.tone}>{translate(tag.key)}</Tag>} {...f}>
      {r.asked && str(r.due) ? (
        <p className="ob-note">
          {translate('tt.b.r.due', { due: shortDate(str(r.due)) })}
          {r.reminded ? ` · ${translate('tt.b.r.reminded', { n: shortDay(r.reminded) })}` : ''}
        </p>
      ) : null}
      {rows.length === 0 ? (
        <p>{translate('tt.b.r.empty')}</p>
      ) : (
        <ul className="ob-rows">
          {rows.map((x, i) => {
            const st = str(x.state);
            const ws = arr<number>(x.weeks);
            return (
              <li key={i}>
                {str(x.name)} · {str(x.code)}{' '}
                <Tag tone={replyTone(st)}>{st === 'away' && ws.length ? translate('tt.b.r.awayIn', { w: say(weeksWords(ws)) }) : translate(`tt.b.r.${st}`)}</Tag>
              </li>
            );
          })}
        </ul>
      )}
      <p className="ob-foot">{translate('tt.b.r.note')}</p>
    </Fold>
  );
}

function RoundsSection({ page, weeks, edit, dialog, ...f }: FoldProps & { weeks: Week[]; edit: boolean; dialog: () => void }) {
  const rounds = arr<Json>(page.rounds);
  return (
    <Fold
      id="rounds"
      title={translate('tt.b.p.title')}
      summary={roundsSummary(rounds)}
      tag={rounds.length ? <Tag tone="live">{translate('tt.b.set')}</Tag> : <Tag tone="plain">{translate('tt.b.notSet')}</Tag>}
      {...f}
    >
      {rounds.length === 0 ? (
        <p>{translate('tt.b.p.empty')}</p>
      ) : (
        <ul className="ob-rows" data-rounds>
          {rounds.map((r, i) => {
            const w = weekOf(str(r.starts), weeks);
            return (
              <li key={i}>
                <strong>{r.kind === 'jury' ? translate('tt.b.p.jury') : translate('tt.b.p.round', { n: r.n })}</strong> {datesText(str(r.starts), str(r.ends))}
                {w !== null ? ` · ${translate('tt.b.week1', { w })}` : ''}
              </li>
            );
          })}
        </ul>
      )}
      {edit && <Button onClick={dialog}>{translate(rounds.length ? 'tt.b.p.change' : 'tt.b.p.set')}</Button>}
      <p className="ob-foot">{translate('tt.b.p.note')}</p>
    </Fold>
  );
}

function PanelsSection({
  page,
  edit,
  busy,
  dialog,
  remove,
  ...f
}: FoldProps & { edit: boolean; busy: boolean; dialog: (k: GroupKind, row: Json | null) => void; remove: (k: GroupKind, row: Json) => void }) {
  const sum = panelsSummary(page);
  const rows: [GroupKind, Json][] = [...arr<Json>(page.panels).map((r): [GroupKind, Json] => ['panels', r]), ...arr<Json>(page.coguides).map((r): [GroupKind, Json] => ['coguides', r])];
  return (
    <Fold id="panels" title={translate('tt.b.g.title')} summary={sum.text} tag={<Tag tone={sum.set ? 'live' : 'plain'}>{translate(sum.set ? 'tt.b.set' : 'tt.b.notSet')}</Tag>} {...f}>
      <ul className="ob-rows" data-groups>
        {rows.map(([k, r]) => (
          <li key={`${k}${str(r.n) || String(r.n)}`} data-group={`${k}-${String(r.n)}`}>
            <strong>{translate(k === 'panels' ? 'tt.b.g.panel' : 'tt.b.g.cog', { n: r.n })}</strong> · {teachersText(r.teachers)} · {translateCount('tt.b.g.students', Number(r.students ?? 0), { n: r.students ?? 0 })}
            {edit && (
              <span className="ob-acts">
                <Button disabled={busy} onClick={() => dialog(k, r)}>
                  {translate('tt.b.g.change')}
                </Button>
                <Button disabled={busy} onClick={() => remove(k, r)}>
                  {translate('tt.b.g.remove')}
                </Button>
              </span>
            )}
          </li>
        ))}
      </ul>
      {edit && (
        <div className="ob-acts">
          <Button onClick={() => dialog('panels', null)}>{translate('tt.b.g.addPanel')}</Button>
          <Button onClick={() => dialog('coguides', null)}>{translate('tt.b.g.addCog')}</Button>
        </div>
      )}
      <p className="ob-foot">{translate('tt.b.g.rule')}</p>
    </Fold>
  );
}

function WhoSection({ page, headWord, ...f }: FoldProps & { headWord: string }) {
  const w = obj(page.who) ?? {};
  const you = str(w.you);
  const names = (v: unknown, mark = false) => {
    const ns = arr<unknown>(v)
      .map(String)
      .map((n) => (mark && n === you ? translate('tt.b.w.you', { name: n }) : n));
    return ns.length ? namesText(ns) : translate('tt.b.w.nobody');
  };
  return (
    <Fold id="who" title={translate('tt.b.w.title', { batch: str(obj(page.batch)?.name) })} summary={translate('tt.b.w.line')} {...f}>
      <dl className="ob-who">
        <dt>{translate('tt.b.w.coord')}</dt>
        <dd>{names(w.coordinators, true)}</dd>
        <dt>{translate('tt.b.w.ttc')}</dt>
        <dd>{names(w.ttc)}</dd>
        <dt>{headWord}</dt>
        <dd>{names(w.head)}</dd>
      </dl>
      <p className="ob-foot">{translate('tt.b.w.note')}</p>
    </Fold>
  );
}

// My batch: one batch's term for its coordinator, in folding sections, with the rounds, group and "what is wrong"
// dialogs. Changes are offered on a wide window only; every change reads the page again. Its state is batchModel.ts,
// its sections BatchSections.tsx.
import { useCallback, useEffect, useReducer, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Loading, ErrorLine } from '../../../frame/kit3';
import { $, arr, chooseTerm, obj, str, termOf, type Json, type OfficeMe } from '../model';
import { askBus, usable, wrennaState } from '../more';
import { currentTerm, handOver, monthName, needsOf, storeBatch, storedBatch, weeksOf, type Section } from './rules';
import { batchWords } from './words';
import { GroupDialog, RoundsDialog, WrongDialog } from './Dialogs';
import { BATCH_START, batchReducer, restSections, saidFor, shownPage, undoOf } from './batchModel';
import { ClashSection, Lane, ListSection, PanelsSection, RepliesSection, RoundsSection, VisitSection, WhoSection, type Change } from './BatchSections';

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

export function BatchPlace(props: BatchPlaceProps) {
  const { me, narrow } = props;
  const wide = !narrow;
  const term = usePlaceTerm(me, props.onTerm);
  const [st, dispatch] = useReducer(batchReducer, BATCH_START);
  const { list, err, sel, month, page, open, dlg, busy } = st;
  const [assistant, setAssistant] = useState(() => usable(wrennaState.get()));
  useEffect(() => wrennaState.sub(() => setAssistant(usable(wrennaState.get()))), []);

  useEffect(() => {
    if (!term) return;
    let live = true;
    dispatch({ kind: 'listReading' });
    $.batches(term).then(
      (a) => live && dispatch({ kind: 'listRead', list: obj(a) ?? {}, stored: storedBatch() }),
      (e) => live && dispatch({ kind: 'failed', err: errText(e) }),
    );
    return () => void (live = false);
  }, [term]);

  const read = useCallback(async () => {
    if (!sel || !term) return;
    try {
      dispatch({ kind: 'pageRead', page: obj(await $.batchPage(sel, month, term)) ?? {} });
    } catch (e) {
      dispatch({ kind: 'failed', err: errText(e) });
    }
  }, [sel, month, term]);
  useEffect(() => void read(), [read]);

  const change: Change = async (call, ok, rereadFirst = false) => {
    dispatch({ kind: 'busy', on: true });
    try {
      const a = obj(await call()) ?? {};
      await read();
      const id = undoOf(a);
      props.say({
        ...saidFor(ok, a),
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
      dispatch({ kind: 'busy', on: false });
    }
  };
  const toBoard = (off: string | null) => {
    const t = str(obj(page?.term)?.key) || term || termOf();
    handOver({ off, term: t });
    chooseTerm(t);
    props.go('board');
  };
  const closeDialog = () => dispatch({ kind: 'dialog', dlg: null });

  const batches = arr<Json>(list?.batches);
  const b = obj(page?.batch) ?? {};
  const shown = shownPage(st);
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

  const isOpen = (s: Section) => open?.has(s) ?? false;
  const may = obj(shown?.may) ?? {};
  const needs = shown ? needsOf(shown) : [];
  const batchName = str(b.name);
  const weeks = weeksOf(shown?.weeks);

  const sections = (which: Section[]) =>
    shown &&
    which.map((s) => {
      const common = { open: isOpen(s), toggle: () => dispatch({ kind: 'toggle', section: s }) };
      switch (s) {
        case 'list':
          return <ListSection key={s} page={shown} wide={wide} busy={busy} change={change} go={props.go} {...common} />;
        case 'visit':
          return (
            <VisitSection
              key={s}
              page={shown}
              wide={wide}
              busy={busy}
              change={change}
              month={(m) => dispatch({ kind: 'month', month: m })}
              wrong={() => dispatch({ kind: 'dialog', dlg: { kind: 'wrong' } })}
              {...common}
            />
          );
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
          return <RoundsSection key={s} page={shown} weeks={weeks} edit={wide && may.rounds === true} dialog={() => dispatch({ kind: 'dialog', dlg: { kind: 'rounds' } })} {...common} />;
        case 'panels':
          return (
            <PanelsSection
              key={s}
              page={shown}
              edit={wide && may.rounds === true}
              busy={busy}
              dialog={(group, row) => dispatch({ kind: 'dialog', dlg: { kind: 'group', group, row } })}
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
              dispatch({ kind: 'pick', batch: e.target.value });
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
          {sections(restSections(needs))}
        </>
      )}
      {dlg?.kind === 'rounds' && shown && (
        <RoundsDialog
          batch={batchName}
          term={t}
          rounds={shown.rounds}
          close={closeDialog}
          save={(rounds) => change(() => $.putRounds(sel, rounds, term ?? undefined), { t: translate('tt.b.p.rc', { batch: batchName }), s: translate('tt.b.p.rcSub') })}
        />
      )}
      {dlg?.kind === 'group' && shown && (
        <GroupDialog
          kind={dlg.group}
          row={dlg.row}
          people={arr<unknown>(shown.people).map(String)}
          close={closeDialog}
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
          close={closeDialog}
          send={async (text) => {
            const m = str(obj(shown.visiting)?.month);
            try {
              await $.visitWrong(m, text, sel, term ?? undefined);
              closeDialog();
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

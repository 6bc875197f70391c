// The ways out of a hard clash for one offering: the assistant's proposals when it is usable, else the board's own
// (marked not AI). Nothing changes until a card is kept, which becomes an ordinary change of the active draft.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { $, str, type Json, type Op } from '../model';
import { askBus, readWaysOut, staleBoard, usable, wrennaCalls, wrennaState, type WaysOut as Answer } from './wrenna';

export interface WaysOutReceipt {
  t: string;
  s?: string;
  colour?: 'danger' | 'ink' | 'ai';
  undo?: () => Promise<string>;
  stay?: boolean;
}

export interface WaysOutProps {
  off: string;
  code: string;
  draft: string;
  readOnly: boolean;
  /** The change's label in the unit's words. */
  label: (op: Json) => string;
  /** A week range in the unit's words. */
  weeks: (a: number, b: number) => string;
  say: (r: WaysOutReceipt) => void;
  reload: () => Promise<void>;
}

const errWords = (e: unknown) => String(e instanceof Error ? e.message : e).replace(/^Error: /, '');

export function WaysOutPanel({ off, code, draft, readOnly, label, weeks, say, reload }: WaysOutProps) {
  const [state, setState] = useState(wrennaState.get());
  const [answer, setAnswer] = useState<Answer | null>(null);
  const [now, setNow] = useState<Json[]>([]);
  const [working, setWorking] = useState(false);
  const [dropped, setDropped] = useState(false);
  useEffect(() => {
    const off1 = wrennaState.sub(() => setState(wrennaState.get()));
    void wrennaState.refresh();
    return off1;
  }, []);

  const ask = useCallback(async () => {
    setWorking(true);
    setDropped(false);
    try {
      const a = readWaysOut(await wrennaCalls.ask(draft, off));
      setAnswer(a);
      setNow(a.nowPossible);
    } catch (e) {
      say({ t: translate('tt.r.notKept'), s: errWords(e), colour: 'danger', stay: true });
    } finally {
      setWorking(false);
    }
  }, [draft, off, say]);

  // A studio-bar ask about this offering waits on the bus until this panel takes it.
  useEffect(() => {
    const check = () => askBus.take(off) && void ask();
    check();
    return askBus.sub(check);
  }, [off, ask]);

  if (!state?.may || readOnly) return null;
  const ok = usable(state);
  const takeBackWith = (kept: Json, what: string) => async () => {
    await $.takeBack(kept as Op);
    await reload();
    return translate('tt.r.undone', { what });
  };
  const keepCard = async (id: string, op: Json, fromWrenna: boolean) => {
    const what = label(op);
    try {
      const k = (await wrennaCalls.keep(id)) as Json;
      setAnswer(null);
      setNow(Array.isArray(k?.nowPossible) ? (k.nowPossible as Json[]) : []);
      await reload();
      const kept = { ...((k?.op as Json)?.op as Json), id: (k?.op as Json)?.id, reason: (k?.op as Json)?.reason, by: (k?.op as Json)?.by, at: (k?.op as Json)?.at };
      say({ t: translate('tt.r.kept', { what }), s: translate(fromWrenna ? 'tt.n.keptBy' : 'tt.n.keptBoard'), colour: fromWrenna ? 'ai' : 'ink', undo: takeBackWith(kept, what) });
    } catch (e) {
      if (staleBoard(e)) {
        setAnswer(null);
        say({ t: translate('tt.r.notKept'), s: translate('tt.n.stale'), colour: 'danger', stay: true });
      } else say({ t: translate('tt.r.notKept'), s: errWords(e), colour: 'danger', stay: true });
    }
  };
  const dropCard = async (id: string) => {
    await wrennaCalls.drop(id).catch(() => undefined);
    setAnswer((a) => (a ? { ...a, cards: a.cards.filter((c) => c.id !== id) } : a));
    setDropped(true);
    say({ t: translate('tt.n.droppedR'), colour: 'ink' });
  };
  const moveAsk = async (entry: Json) => {
    const op = entry.op as Json;
    const what = label(op);
    try {
      const kept = await $.keep(draft, op as Op, 'asked');
      setNow((n) => n.filter((x) => x.ask !== entry.ask));
      await reload();
      say({ t: translate('tt.r.kept', { what }), colour: 'ink', undo: takeBackWith(kept.op as Json, what) });
    } catch (e) {
      say({ t: translate('tt.r.notKept'), s: errWords(e), colour: 'danger', stay: true });
    }
  };
  const range = (r: unknown) => (Array.isArray(r) && r.length === 2 ? weeks(Number(r[0]), Number(r[1])) : '');

  return (
    <section className={`om-ways${ok ? ' is-ai' : ''}`} data-ways-out>
      {!answer ? (
        <>
          <h3>{translate(ok ? 'tt.n.name' : 'tt.n.askBoard')}</h3>
          <Button kind={ok ? 'primary' : 'plain'} disabled={working} onClick={() => void ask()}>
            {translate(working ? 'tt.n.working' : ok ? 'tt.n.ask' : 'tt.n.askBoard')}
          </Button>
          {ok && <p className="om-note">{translate('tt.n.sent')}</p>}
        </>
      ) : (
        <section aria-label={`${translate('tt.n.name')}, ${translate(answer.ai ? 'tt.n.draft' : 'tt.n.fromBoard')}`} data-ways-answer={answer.ai ? 'ai' : 'board'}>
          <p>
            {answer.ai ? (
              <>
                <span className="om-tag ai">{translate('tt.n.name')}</span> {translate(state.own ? 'tt.n.draftOwn' : 'tt.n.draft')}
              </>
            ) : (
              <span className="om-tag">{translate('tt.n.fromBoard')}</span>
            )}
          </p>
          {!answer.ai && state.on && answer.why && <p className="om-note">{translate(`tt.n.why.${answer.why}`)}</p>}
          {answer.none && (
            <p>
              {answer.none.why === 'lanes'
                ? translate('tt.n.noneLanes', { lanes: answer.none.lanes.join(', ') })
                : translate(answer.none.why === 'no-clash' ? 'tt.n.noClash' : 'tt.n.none', { code: answer.none.code || code })}
            </p>
          )}
          {answer.cards.map((card) => (
            <article key={card.id} className="om-card" data-way={card.id}>
              <strong>{label(card.op)}</strong>
              {card.line && <p>{card.line}</p>}
              <p className="om-note">
                {card.clears > 1 ? translate('tt.n.checkN', { n: card.clears }) : translate('tt.n.check')}
                {card.hol.length > 0 && ` ${translate('tt.n.hol', { hol: card.hol.join(', ') })}`}
              </p>
              {card.against.map((x) => (
                <p key={x.ask} className="om-warn">
                  {translate('tt.n.against', { code: x.code, weeks: x.weeks.map(([a, b]) => weeks(a, b)).join(', ') })}
                  <br />
                  <small>{translate('tt.n.againstWhy')}</small>
                </p>
              ))}
              <Button kind="primary" onClick={() => void keepCard(card.id, card.op, card.wrenna)}>
                {translate('tt.n.keep')}
              </Button>
              <Button onClick={() => void dropCard(card.id)}>{translate('tt.n.notThis')}</Button>
            </article>
          ))}
          {dropped && <p className="om-note">{translate('tt.n.dropped')}</p>}
          {(answer.none || answer.cards.length === 0) && <Button onClick={() => setAnswer(null)}>{translate('tt.n.close')}</Button>}
          {answer.ai && (
            <details>
              <summary>{translate('tt.n.about')}</summary>
              <p>{translate('tt.n.aboutText')}</p>
            </details>
          )}
        </section>
      )}
      {now.map((n) => (
        <p key={`${str(n.ask)}|${str(n.code)}`} data-now-possible>
          {translate('tt.n.now', { code: str(n.code), weeks: range(n.weeks), who: str(n.who) })}{' '}
          <Button onClick={() => void moveAsk(n)}>{translate('tt.n.moveIt')}</Button>
        </p>
      ))}
    </section>
  );
}

/** The assistant's switch in School setup. */
export function WrennaSwitch({ say }: { say: (r: WaysOutReceipt) => void }) {
  const [state, setState] = useState(wrennaState.get());
  const [working, setWorking] = useState(false);
  useEffect(() => {
    const un = wrennaState.sub(() => setState(wrennaState.get()));
    void wrennaState.refresh();
    return un;
  }, []);
  if (!state) return <p className="om-note">{translate('tt.n.sw.model.no-model')}</p>;
  const flip = async (on: boolean) => {
    setWorking(true);
    try {
      await wrennaCalls.setOn(on);
      await wrennaState.refresh();
      const title = (v: boolean) => translate(v ? 'tt.r.wrennaOn' : 'tt.r.wrennaOff');
      say({
        t: title(on),
        colour: on ? 'ai' : 'ink',
        undo: async () => {
          await wrennaCalls.setOn(!on);
          await wrennaState.refresh();
          return title(!on);
        },
      });
    } catch (e) {
      say({ t: translate('tt.r.notKept'), s: errWords(e), colour: 'danger', stay: true });
    } finally {
      setWorking(false);
    }
  };
  return (
    <section className="om-ways is-ai" data-wrenna-switch>
      <h3>{translate('tt.su.wrenna')}</h3>
      <p>
        <span className="om-tag ai">{translate('tt.n.name')}</span> {translate(state.on ? 'tt.n.sw.isOn' : 'tt.n.sw.isOff')}
      </p>
      <p>{translate('tt.n.sw.lede')}</p>
      <p>{translate('tt.n.sw.sees')}</p>
      <p>{translate(`tt.n.sw.model.${state.model}`)}</p>
      {state.switch === true ? (
        <Button kind={state.on ? 'plain' : 'primary'} disabled={working} onClick={() => void flip(!state.on)}>
          {translate(state.on ? 'tt.n.sw.turnOff' : 'tt.n.sw.turnOn')}
        </Button>
      ) : (
        <p className="om-note">{state.switch}</p>
      )}
      <details>
        <summary>{translate('tt.n.about')}</summary>
        <p>{translate('tt.n.aboutText')}</p>
      </details>
    </section>
  );
}

// The inspector's ways to change one offering beyond moving it: accepting a clash with a note, running it as one class
// with its twins, swapping a teacher, and someone else teaching one week (with the ripple the server works out).
import { useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { acceptKey, freeToTeach, isPlaced, isStudio, isVisible, oneClassMates, teachingParts, type Clash, type Offering } from '../model';
import { clashTag } from './Board';
import type { C } from './useOffice';

/** The choices for what happens in a clash's weeks; an away clash has its own three. */
export const acceptChoices = (kind: string): string[] => (kind === 'away' ? ['coteacher', 'arranges', 'shorter'] : ['share', 'split', 'rooms']);

export function ClashCards({ c, o }: { c: C; o: Offering }) {
  const s = c.snapshot!;
  const clashes = s.model.clashes.filter((x) => x.a.off === o.id || x.b?.off === o.id);
  if (!clashes.length) return null;
  return (
    <section data-clash-cards>
      {clashes.map((x) => (
        <ClashCard key={`${x.key}@${x.ws.join(',')}`} c={c} x={x} />
      ))}
    </section>
  );
}

function ClashCard({ c, x }: { c: C; x: Clash }) {
  const s = c.snapshot!;
  const [open, setOpen] = useState(false);
  const [choice, setChoice] = useState('');
  const [busy, setBusy] = useState(false);
  const mayAccept = c.can('accept') === true && !s.readOnly;
  const open_ = x.hard && x.accepted === undefined;
  const entry = s.data.cx?.acceptedBy?.[acceptKey(x)];
  const choices = acceptChoices(x.kind);
  return (
    <div className={`tt-clashcard${open_ ? ' is-bad' : ''}`} data-clash={acceptKey(x)}>
      <b>{x.accepted !== undefined ? translate('tt.in.accepted') : x.hard ? translate('tt.in.clashKind', { kind: translate(clashTag[x.kind] ?? x.kind) }) : translate('tt.bd.k.check')}</b>
      <p>
        {s.w.clash(x)} · {s.w.clashWeeks(x)}
      </p>
      {x.accepted !== undefined && (
        <>
          <p>
            {translate('tt.in.acceptedBy', {
              by: entry?.by ?? translate('tt.in.someone'),
              note: translate(`tt.in.ch.${x.accepted}`) === `tt.in.ch.${x.accepted}` ? x.accepted : translate(`tt.in.ch.${x.accepted}`),
              head: s.w.head,
            })}
          </p>
          {mayAccept && (
            <Button disabled={busy} onClick={() => (setBusy(true), void c.unacceptClash(entry?.id ?? acceptKey(x)).finally(() => setBusy(false)))}>
              {translate('tt.in.takeItBack')}
            </Button>
          )}
        </>
      )}
      {open_ && mayAccept && !open && <Button onClick={() => setOpen(true)}>{translate('tt.in.acceptDots')}</Button>}
      {open_ && mayAccept && open && (
        <fieldset className="tt-accept">
          <legend>{translate('tt.in.whatHappens')}</legend>
          <p className="tt-foot">{translate('tt.in.whatHappensNote')}</p>
          {choices.map((ch) => (
            <label key={ch}>
              <input type="radio" name={`accept-${acceptKey(x)}`} value={ch} checked={choice === ch} onChange={() => setChoice(ch)} /> {translate(`tt.in.ch.${ch}`)}
            </label>
          ))}
          <div className="v3-btns">
            <Button
              kind="primary"
              disabled={!choice || busy}
              onClick={() => {
                setBusy(true);
                void c.acceptClash(x, choice).then((ok) => {
                  setBusy(false);
                  if (ok) setOpen(false);
                });
              }}
            >
              {translate('tt.in.acceptWith')}
            </Button>
            <Button onClick={() => setOpen(false)}>{translate('common.cancel')}</Button>
          </div>
        </fieldset>
      )}
    </div>
  );
}

/** "Same class for several groups": the offering's one-class twins elsewhere on the board. */
export function OneClass({ c, o }: { c: C; o: Offering }) {
  const s = c.snapshot!;
  const mates = s.model.offs.filter((x) => isVisible(x) && oneClassMates(s.model, o.id, x.id));
  return (
    <section data-one-class>
      <h3>{translate('tt.in.oneClassTitle')}</h3>
      {mates.length === 0 ? (
        <p>{translate('tt.in.noTwin')}</p>
      ) : (
        mates.map((m) => (
          <div key={m.id} className="tt-sugg">
            {m.code} · {m.groups.map((g) => s.w.g(g)).join(', ')} · {m.fac.length ? m.fac.join(', ') : translate('tt.bd.noTeacher')} · {s.w.when(m)}{' '}
            <Button onClick={() => c.propose({ t: 'merge', keep: o.id, drop: [m.id] })}>{translate('tt.in.oneClass')}</Button>
          </div>
        ))
      )}
    </section>
  );
}

/** "Swap a teacher": one teacher of the offering replaced by another person of the sheet. */
export function SwapTeacher({ c, o }: { c: C; o: Offering }) {
  const s = c.snapshot!;
  const others = s.data.names.filter((n) => !o.fac.includes(n));
  const [from, setFrom] = useState(o.fac[0] ?? '');
  const [to, setTo] = useState(others[0] ?? '');
  useEffect(() => {
    setFrom(o.fac[0] ?? '');
    setTo(s.data.names.find((n) => !o.fac.includes(n)) ?? '');
  }, [o.id]); // eslint-disable-line react-hooks/exhaustive-deps
  if (!o.fac.length) return null;
  return (
    <section data-swap>
      <h3>{translate('tt.in.swapTitle')}</h3>
      <label>
        {translate('tt.in.swapFrom')}{' '}
        <select value={from} onChange={(e) => setFrom(e.target.value)} data-swap-from>
          {o.fac.map((n) => (
            <option key={n}>{n}</option>
          ))}
        </select>
      </label>{' '}
      <label>
        {translate('tt.in.swapTo')}{' '}
        <select value={to} onChange={(e) => setTo(e.target.value)} data-swap-to>
          {others.map((n) => (
            <option key={n}>{n}</option>
          ))}
        </select>
      </label>{' '}
      <Button disabled={!from || !to} onClick={() => c.swapTeacher(o, from, to)}>
        {translate('tt.in.propose')}
      </Button>
    </section>
  );
}

/** "Someone else teaches a week": only with the accept gate, editable, placed, without modules, not refused. */
export function SomeoneElse({ c, o }: { c: C; o: Offering }) {
  const s = c.snapshot!;
  const [open, setOpen] = useState(false);
  const awayWeek = s.model.clashes.find((x) => x.kind === 'away' && (x.a.off === o.id || x.b?.off === o.id))?.ws[0];
  const [week, setWeek] = useState<number>(awayWeek ?? o.w ?? 1);
  const free = isPlaced(o) ? freeToTeach(s.data, s.model, o.id, week) : [];
  const [who, setWho] = useState('');
  const [line, setLine] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const person = free.includes(who) ? who : (free[0] ?? '');
  useEffect(() => {
    if (!open || !person) return;
    let live = true;
    setLine(null);
    void c.ripple(c.teachOp(o.id, week, person)).then((w) => live && setLine(w));
    return () => {
      live = false;
    };
  }, [open, week, person, o.id]); // eslint-disable-line react-hooks/exhaustive-deps
  if (c.can('accept') !== true || s.readOnly || !isStudio(o) || !isPlaced(o) || o.modules?.length || c.refuseWhy(o)) return null;
  const parts = teachingParts(o);
  if (!open)
    return (
      <section data-someone>
        <Button onClick={() => setOpen(true)}>{translate('tt.in.someoneDots')}</Button>
        {parts.length > 1 && <p>{translate('tt.in.partsNow', { list: parts.map((p) => `${s.w.wks(p.w, p.we)}: ${p.fac.join(' + ')}`).join('; ') })}</p>}
      </section>
    );
  const weeks = Array.from({ length: o.we! - o.w! + 1 }, (_, i) => o.w! + i);
  return (
    <section data-someone>
      <h3>{translate('tt.in.someoneTitle')}</h3>
      <label>
        {translate('tt.in.whichWeek')}{' '}
        <select value={week} onChange={(e) => setWeek(Number(e.target.value))} data-someone-week>
          {weeks.map((n) => (
            <option key={n} value={n}>
              {s.w.wk(n)} · {s.data.weekByN.get(n)?.start ?? ''}
            </option>
          ))}
        </select>
      </label>{' '}
      {free.length ? (
        <label>
          {translate('tt.in.whoTeaches')}{' '}
          <select value={person} onChange={(e) => setWho(e.target.value)} data-someone-who>
            {free.map((n) => (
              <option key={n}>{n}</option>
            ))}
          </select>
        </label>
      ) : (
        <p>{translate('tt.in.nobodyFree')}</p>
      )}
      {person && <p data-ripple>{line ?? translate('common.loading')}</p>}
      <div className="v3-btns">
        <Button
          kind="primary"
          disabled={!person || busy}
          onClick={() => {
            setBusy(true);
            void c.keepTeach(o.id, week, person, line).then((ok) => {
              setBusy(false);
              if (ok) setOpen(false);
            });
          }}
        >
          {translate('tt.o.keepDraft')}
        </Button>
        <Button onClick={() => setOpen(false)}>{translate('common.cancel')}</Button>
      </div>
    </section>
  );
}

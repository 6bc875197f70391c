// The inspector on the answer to a typed command: which was meant, weeks to pick, who is free, loads, clashes, a
// week, or commands to try.
import { translate, translateCount } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { dateRange, type CommandAnswer } from '../model';
import { studioBar } from '../../../frame/bar';
import { personView } from './details';
import { exampleCommands, spanOf, studioWeeks, weekStarts } from './inspectorModel';
import type { C } from './useOffice';

function WeekStrip({ c, busy }: { c: C; busy: number[] }) {
  const s = c.snapshot!;
  return (
    <div className="tt-strip">
      {s.data.sheet.weeks.map((w) => (
        <span key={w.n} className={`tt-cell${busy.includes(w.n) ? ' is-used' : ''}${w.days === null ? ' is-off' : ''}`} title={s.w.wk(w.n)}>
          {w.n}
        </span>
      ))}
    </div>
  );
}

export function AnswerView({ c, q, res }: { c: C; q: string; res: CommandAnswer }) {
  const s = c.snapshot!;
  const off = (id: string) => s.model.byId.get(id) ?? s.data.offById.get(id);
  const first = (name: string) => name.split(' ')[0] ?? name;
  const openPerson = (name: string) => (
    <Button onClick={() => c.setInsp({ kind: 'person', name })}>{translate('tt.in.openWhat', { what: first(name) })}</Button>
  );
  let body: React.ReactNode;
  switch (res.kind) {
    case 'which':
      body = (
        <>
          <p>{translate('tt.an.which', { typed: res.typed, n: res.alts.length })}</p>
          <div className="v3-btns">
            {res.alts.map((name, i) => (
              <Button key={name} onClick={() => c.command(res.asks[i] ?? q)}>
                {name}
              </Button>
            ))}
          </div>
        </>
      );
      break;
    case 'notStudio':
      body = <p>{translate(res.weekly ? 'tt.an.weekly' : 'tt.an.noStudio', { code: res.code })}</p>;
      break;
    case 'pickWeek': {
      const o = off(res.off);
      const starts = weekStarts(o ? spanOf(o) : 1, s.data.last);
      body = (
        <>
          <p>{translate('tt.an.pickWeek', { what: o ? s.w.offLabel(o) : res.off, word: s.w.pack.weekWord })}</p>
          <div className="v3-btns">
            {starts.map((n) => (
              <Button key={n} onClick={() => c.command(`move ${o?.code ?? ''} to week ${n}`)}>
                {s.w.wk(n)}
                {o?.w === n ? ` · ${translate('tt.an.now')}` : ''}
              </Button>
            ))}
          </div>
        </>
      );
      break;
    }
    case 'pastEnd': {
      const o = off(res.off);
      body = <p>{translate('tt.an.pastEnd', { code: o?.code ?? '', n: o ? spanOf(o) : 0, from: s.w.wk(res.wk), last: s.w.wk(s.data.last) })}</p>;
      break;
    }
    case 'swapWhom':
      body = <p>{translate('tt.an.swapWhom')}</p>;
      break;
    case 'swapNone':
      body = <p>{translate('tt.an.swapNone')}</p>;
      break;
    case 'freePerson':
      body = (
        <>
          <p>
            {res.wk !== null
              ? translate(res.busy ? 'tt.an.busy' : 'tt.an.freeYes', { name: res.name, week: s.w.wk(res.wk) })
              : translate('tt.an.freeWeeks', { name: res.name, n: s.data.last - res.weeks.length })}
          </p>
          <WeekStrip c={c} busy={res.weeks} />
          {openPerson(res.name)}
        </>
      );
      break;
    case 'loadsRefused':
      body = <p>{translate('tt.an.loadsRefused', { head: s.w.head })}</p>;
      break;
    case 'load':
    case 'teaches': {
      const v = personView(res.name, s.data, s.model, c.L?.people ?? []);
      const codes = [...new Set(v.offs.map((o) => o.code))];
      body = (
        <>
          <p>{codes.length ? translate('tt.an.teaches', { name: res.name, codes: s.w.and(codes) }) : translate('tt.an.noClass', { name: res.name })}</p>
          {res.kind === 'load' && <WeekStrip c={c} busy={studioWeeks(v.offs)} />}
          <ul>
            {v.offs.map((o) => (
              <li key={o.id}>
                {o.code} {o.title} · {s.w.when(o)}
              </li>
            ))}
          </ul>
          <div className="v3-btns">
            {res.kind === 'load' && !c.narrow && <Button onClick={() => c.go('loads')}>{translate('tt.an.openLoads')}</Button>}
            {openPerson(res.name)}
          </div>
        </>
      );
      break;
    }
    case 'freeWhich':
      body = <p>{translate('tt.an.freeWhich')}</p>;
      break;
    case 'free':
      body = (
        <>
          <p>{translate('tt.an.free', { n: res.people.length, of: s.data.names.length, week: s.w.wk(res.wk), part: res.part ? translate(`tt.an.${res.part}`) : '' })}</p>
          <div className="v3-btns">
            {res.people.map((p) => (
              <Button key={p} onClick={() => c.setInsp({ kind: 'person', name: p })}>
                {p}
              </Button>
            ))}
          </div>
          <p className="tt-foot">{translate('tt.an.busyNote')}</p>
        </>
      );
      break;
    case 'clashes':
      body = res.list.length ? (
        <>
          <p>{translateCount('tt.bd.nClashes', res.list.length, { n: res.list.length })}</p>
          <ul>
            {res.list.map((x) => (
              <li key={x.key}>
                {s.w.clash(x)} · {s.w.clashWeeks(x)}{' '}
                {x.b && (
                  <button type="button" className="linkish" onClick={() => c.findWeek(x.b!.off)}>
                    {translate('tt.an.findFor', { code: x.b.code })}
                  </button>
                )}
              </li>
            ))}
          </ul>
        </>
      ) : (
        <p>{res.wk !== null ? translate('tt.an.noClashesIn', { week: s.w.wk(res.wk) }) : translate('tt.an.noClashes')}</p>
      );
      break;
    case 'week': {
      const wk = s.data.weekByN.get(res.wk);
      body = (
        <>
          <p>{translate('tt.an.week', { week: s.w.wk(res.wk), dates: wk ? dateRange(wk.start, wk.end) : '', n: res.offs.length })}</p>
          <div className="v3-btns">
            {res.offs.map((o) => (
              <Button key={o.id} onClick={() => c.select(o.id)}>
                {o.code}
              </Button>
            ))}
          </div>
        </>
      );
      break;
    }
    default:
      body = (
        <>
          <p>{translate('tt.an.unknownTry')}</p>
          <div className="v3-btns">
            {exampleCommands({ offs: s.model.offs, last: s.data.last, names: s.data.names, loads: c.can('loads') === true }).map((cmd) => (
              <Button key={cmd} onClick={() => c.command(cmd)}>
                {cmd}
              </Button>
            ))}
          </div>
          <Button onClick={() => studioBar.ops.write({ to: 'me', text: q })}>{translate('tt.an.keepNote')}</Button>
        </>
      );
  }
  return (
    <>
      <h2>“{q}”</h2>
      <p>{translate('tt.in.notAi', { from: translate(s.readOnly ? 'tt.in.fromPub' : 'tt.in.fromDraft') })}</p>
      {body}
    </>
  );
}

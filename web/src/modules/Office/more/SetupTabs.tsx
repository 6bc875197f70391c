// School setup's own tabs: the studio pool, the unit's words (Names), teaching days and credits, slots and rooms,
// and the audit list. A text field writes when it is left changed; a choice writes at once; both send the whole pack.
import { useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button } from '../../../frame/kit3';
import { $, arr, dateRange, gate, momentText, obj, officeCall, packWritten, str, whoOf, type Calendar, type OfficeMe, type Pack, type Sheet } from '../model';
import { SaidLine, undoIdOf, type Said } from './parts';
import { choicesWith, noStudioWeeks, packChanged, packWith, readPool, roomUses, sampleBatch, sheetSpan, WEEKDAYS, WORD_CHOICES, weekSpan } from './setupRules';

export interface SetupData {
  cal: Calendar | null;
  sheet: Sheet | null;
  audit: { at: unknown; who: string; what: string }[];
}

const gateWords = (me: OfficeMe, cap: string): string | null => {
  const g = gate(whoOf(me), cap);
  return g === true ? null : translate(g.why, { head: me.words.head, ...g.vars });
};

/** The studio pool at the top of setup; hidden until read, or when reading fails. */
export function StudioPool({ me, reload }: { me: OfficeMe; reload: () => void }) {
  const [read, setRead] = useState<{ pool: string; bookable: string; places: string[] } | null>(null);
  const [said, setSaid] = useState<Said>(null);
  const [busy, setBusy] = useState(false);
  const refusal = gateWords(me, 'unitRooms');
  const load = async () => {
    const a = obj(await $.roomsSetup().catch(() => null));
    if (!a) return setRead(null);
    const pool = typeof a.pool === 'number' ? String(a.pool) : '';
    setRead({ pool, bookable: str(a.bookable), places: arr(a.places).map((x) => str(x)).filter(Boolean) });
  };
  useEffect(() => void load(), []);
  if (!read) return null;
  const places = choicesWith(read.places, read.bookable).filter(Boolean);
  const save = async () => {
    const p = readPool(read.pool);
    if ('refused' in p) return setSaid({ ok: false, t: translate('om.notDone'), s: translate(p.refused) });
    setBusy(true);
    try {
      const a = await $.putRoomsSetup({ pool: p.pool, bookable: read.bookable || null });
      const id = undoIdOf(a);
      await load();
      reload();
      const t = p.pool === null ? translate('os.pool.none') : translate('os.pool.saved', { n: p.pool });
      setSaid({
        ok: true,
        t,
        s: read.bookable ? translate('os.pool.bookableSaved', { room: read.bookable }) : undefined,
        ...(id ? { undo: () => void $.undo(id).then(load, load).then(() => (reload(), setSaid({ ok: true, t: translate('os.pool.asBefore') }))) } : {}),
      });
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notDone'), s: errorText(e) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <section className="om-form" data-studio-pool>
      <h2>{translate('os.pool.title')}</h2>
      <p>{translate('os.pool.lede')}</p>
      {refusal && <p role="note">{refusal}</p>}
      <label className="om-field">
        {translate('os.pool.most')}
        <input inputMode="numeric" disabled={!!refusal} value={read.pool} data-pool onChange={(e) => setRead({ ...read, pool: e.target.value })} />
      </label>
      <label className="om-field">
        {translate('os.pool.bookable')}
        <select disabled={!!refusal} value={read.bookable} onChange={(e) => setRead({ ...read, bookable: e.target.value })}>
          <option value="">{translate('os.pool.noneRoom')}</option>
          {places.map((r) => (
            <option key={r} value={r}>
              {r}
            </option>
          ))}
        </select>
      </label>
      <p className="om-note">{translate('os.pool.note')}</p>
      <Button kind="primary" disabled={!!refusal || busy} onClick={() => void save()}>
        {translate('os.save')}
      </Button>
      <SaidLine said={said} />
    </section>
  );
}

/** The pack the tabs edit: read once, written whole, and the Office reloaded after each write. */
export function usePack(reload: () => void) {
  const [pack, setPack] = useState<Pack | null>(null);
  const [said, setSaid] = useState<Said>(null);
  useEffect(() => {
    void $.pack().then(setPack, (e) => setSaid({ ok: false, t: translate('om.notChanged'), s: errorText(e) }));
  }, []);
  const write = async (next: Pack) => {
    if (!pack || !packChanged(pack, next)) return;
    try {
      await officeCall('PUT', '/pack', { ...packWritten(next), institute: next.institute });
      setPack(next);
      setSaid({ ok: true, t: translate('os.saved') });
      window.dispatchEvent(new Event('kelm-office-me'));
      reload();
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notChanged'), s: errorText(e) });
    }
  };
  return { pack, write, said };
}

type Edit = { pack: Pack; write: (p: Pack) => Promise<void>; locked: boolean };

/** A text field that keeps its edit here and writes when it is left changed. */
function TextField({ label, path, e, value }: { label: string; path: string; e: Edit; value: string }) {
  const [v, setV] = useState(value);
  useEffect(() => setV(value), [value]);
  return (
    <label className="om-field">
      {label}
      <input readOnly={e.locked} value={v} data-field={path} onChange={(x) => setV(x.target.value)} onBlur={() => !e.locked && void e.write(packWith(e.pack, path, v))} />
    </label>
  );
}

/** A choice that writes at once; the current value is always offered. */
function ChoiceField({ label, path, e, value, list }: { label: string; path: string; e: Edit; value: string; list: readonly string[] }) {
  return (
    <label className="om-field">
      {label}
      <select disabled={e.locked} value={value} data-field={path} onChange={(x) => void e.write(packWith(e.pack, path, x.target.value))}>
        {choicesWith(list, value).map((c) => (
          <option key={c} value={c}>
            {c}
          </option>
        ))}
      </select>
    </label>
  );
}

export function NamesTab({ e, termName }: { e: Edit; termName: string }) {
  const p = e.pack;
  return (
    <section data-setup-names>
      <h2>{translate('os.nm.school')}</h2>
      <TextField label={translate('os.nm.institute')} path="institute" e={e} value={p.institute} />
      <TextField label={translate('os.nm.dept')} path="dept" e={e} value={p.dept} />
      <TextField label={translate('os.nm.short')} path="short" e={e} value={p.short} />
      <ChoiceField label={translate('os.nm.term')} path="term" e={e} value={p.term} list={WORD_CHOICES.term} />
      <ChoiceField label={translate('os.nm.head')} path="head" e={e} value={p.head} list={WORD_CHOICES.head} />
      <ChoiceField label={translate('os.nm.week')} path="weekWord" e={e} value={p.weekWord} list={WORD_CHOICES.week} />
      <h3>{translate('os.nm.programmes')}</h3>
      {Object.entries(p.prog).map(([k, v]) => (
        <TextField key={k} label={translate('os.nm.called', { k })} path={`prog.${k}`} e={e} value={v} />
      ))}
      <h3>{translate('os.nm.disciplines')}</h3>
      {Object.entries(p.disc).map(([k, v]) => (
        <TextField key={k} label={translate('os.nm.called', { k })} path={`disc.${k}`} e={e} value={v} />
      ))}
      <h3>{translate('os.nm.where')}</h3>
      <ul className="om-list" data-previews>
        <li>
          {translate('os.nm.office', { short: p.short })} · {termName}
        </li>
        <li>{translate('os.nm.onlyHead', { head: p.head })}</li>
        <li>
          {sampleBatch(p, 'MDes')} · {weekSpan(p, 6, 8)}
        </li>
        <li>{sampleBatch(p, 'BDes')}</li>
        <li>
          {p.dept}, {p.institute}
        </li>
      </ul>
    </section>
  );
}

export function CalendarTab({ e, data }: { e: Edit; data: SetupData }) {
  const p = e.pack;
  const weeks = data.sheet?.weeks ?? [];
  const span = sheetSpan(weeks);
  const term = data.cal?.terms[0];
  const off = noStudioWeeks(weeks);
  return (
    <section data-setup-calendar>
      <h2>{translate('os.cal.days')}</h2>
      {WEEKDAYS.map((d) => (
        <ChoiceField key={d} label={translate(`os.day.${d}`)} path={`days.${d}`} e={e} value={p.days[d] ?? 'Off'} list={WORD_CHOICES.day} />
      ))}
      {p.typical.studio_module && <p className="om-note">{translate('os.cal.typical', { s: p.typical.studio_module })}</p>}
      <h2>{translate('os.cal.credits')}</h2>
      <TextField label={translate('os.cal.rule')} path="credit" e={e} value={p.credit} />
      <p className="om-note">{translate('os.cal.ruleNote')}</p>
      <h2>{term ? str(term.name) : translate('os.cal.term')}</h2>
      <dl className="om-counts">
        {term && (
          <div>
            <dt>{translate('os.cal.lectures')}</dt>
            <dd>{dateRange(str(term.start), str(term.end))}</dd>
          </div>
        )}
        {span && (
          <div>
            <dt>{translate('os.cal.weeks', { word: p.weekWord, last: span.last })}</dt>
            <dd>{dateRange(span.start, span.end)}</dd>
          </div>
        )}
      </dl>
      {off.length > 0 && (
        <>
          <h3>{translate('os.cal.noStudio')}</h3>
          <ul className="om-list">
            {off.map((w) => (
              <li key={w.n}>
                {weekSpan(p, w.n, w.n).replace(/–\d+$/, '')} · {dateRange(w.start, w.end)}
                {w.note ? ` · ${w.note}` : ''}
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

export function SlotsTab({ e, data, short }: { e: Edit; data: SetupData; short: string }) {
  const t = e.pack.typical;
  const uses = roomUses(data.sheet?.offerings ?? []);
  return (
    <section data-setup-slots>
      <h2>{translate('os.sl.grid')}</h2>
      <dl className="om-counts">
        <div>
          <dt>{translate('os.sl.studio')}</dt>
          <dd>{t.studio_module || '—'}</dd>
        </div>
        {Object.entries(t.institute_slots_used).map(([k, v]) => (
          <div key={k}>
            <dt>{translate('os.sl.slot', { k })}</dt>
            <dd>{v}</dd>
          </div>
        ))}
        <div>
          <dt>{translate('os.sl.lunch')}</dt>
          <dd>{t.lunch || '—'}</dd>
        </div>
      </dl>
      <p className="om-note">{translate('os.sl.only', { short })}</p>
      <h2>{translate('os.sl.rooms')}</h2>
      {(data.sheet?.rooms ?? []).map((r) => (
        <TextField key={r} label={translate('os.sl.room', { room: r, n: uses[r] ?? 0 })} path={`rooms.${r}`} e={e} value={e.pack.rooms[r] ?? r} />
      ))}
    </section>
  );
}

/** The audit list; read here when the page did not load it. */
export function AuditTab({ me, items }: { me: OfficeMe; items?: SetupData['audit'] }) {
  const refusal = gateWords(me, 'audit');
  const [read, setRead] = useState<SetupData['audit']>([]);
  useEffect(() => {
    if (!items && !refusal) void $.audit().then(setRead, () => setRead([]));
  }, [items, refusal]);
  const shown = items ?? read;
  return (
    <section data-setup-audit>
      <p>{translate('os.au.lede')}</p>
      {refusal ? (
        <p role="note">{refusal}</p>
      ) : (
        <ul className="om-list">
          {shown.map((i, n) => (
            <li key={n}>
              {i.what}
              <br />
              <small>
                {i.who} · {i.at ? momentText(String(i.at)) : ''}
              </small>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}

/** The names, calendar and slots tabs with the pack they edit; read-only without `setupEdit`. */
export function PackTab({ me, tab, data, reload }: { me: OfficeMe; tab: 'names' | 'calendar' | 'slots'; data: SetupData; reload: () => void }) {
  const { pack, write, said } = usePack(reload);
  const refusal = gateWords(me, 'setupEdit');
  return (
    <>
      {refusal && <p role="note">{refusal}</p>}
      {pack &&
        (tab === 'names' ? (
          <NamesTab e={{ pack, write, locked: !!refusal }} termName={me.term.name} />
        ) : tab === 'calendar' ? (
          <CalendarTab e={{ pack, write, locked: !!refusal }} data={data} />
        ) : (
          <SlotsTab e={{ pack, write, locked: !!refusal }} data={data} short={me.dept.short} />
        ))}
      <SaidLine said={said} />
    </>
  );
}

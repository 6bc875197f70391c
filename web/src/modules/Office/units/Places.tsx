// Rooms › Places: the unit's places (the head and office edit them, others read), the place dialog, and loading
// the term's timetable whose classes hold the places.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Buttons, Dialog, Loading, Said } from '../../../frame/kit3';
import { get, post, refusalText, roomsPath, type RoomsOverview } from './api';
import { defaultTerm, PLACE_KINDS, placeBody, readPlace, readTimetable, timeText, venueSummary, type Place, type PlaceForm, type TimetableRow } from './booking';
import { CloseButton, KindMark, SaidText } from './parts';

type FullPlace = Place & { approver?: string; inCharge?: string; inChargeMember?: string; bookable?: string[]; lab?: string; labName?: string; notes?: string };
type Overview = RoomsOverview & { workers?: { member: string; name: string }[]; labs?: { id: string; name: string }[] };
interface TimetableAnswer {
  terms?: { key: string; name?: string; start?: string; end?: string }[];
  loaded?: { term: string; classes: number; places: number; from?: string; to?: string; loaded?: string; by?: string }[];
}

const APPROVERS = ['none', 'in-charge', 'office', 'head'];
const BOOKERS = ['faculty', 'staff', 'students'];
const HALF_HOURS = Array.from({ length: 48 }, (_, i) => timeText(i * 30));

export function Places({ unit }: { unit: string }) {
  const [view, setView] = useState<Overview | null>(null);
  const [error, setError] = useState('');
  const [editing, setEditing] = useState<FullPlace | 'new' | null>(null);
  const load = useCallback(
    () => get<Overview>(roomsPath(unit)).then((a) => setView({ ...a, places: (a?.places ?? []).map(readPlace) }), (e) => setError(refusalText(e))),
    [unit],
  );
  useEffect(() => void load(), [load]);
  if (error && !view) return <Said ok={false}>{error}</Said>;
  if (!view) return <Loading />;
  const places = view.places as FullPlace[];
  const unknownCapacity = places.filter((p) => p.capacity == null).length;
  return (
    <section className="ou-places" data-screen="places">
      <h1>{translate('rms.p.title')}</h1>
      {!view.manage && <p className="ou-note">{translate('rms.p.readOnly')}</p>}
      {unknownCapacity > 0 && <p className="ou-note">{translate('rms.p.noCapacity', { n: unknownCapacity })}</p>}
      {view.manage && (
        <Buttons>
          <Button kind="primary" onClick={() => setEditing('new')}>
            {translate('rms.p.add')}
          </Button>
        </Buttons>
      )}
      <ul className="ou-list">
        {places.map((p) => (
          <li key={p.slug} className="ou-row" data-place={p.slug}>
            <span>
              <KindMark kind={p.kind} /> {p.name} · {translate(`rms.kind.${p.kind}`)} · {p.capacity == null ? translate('rms.p.capUnknown') : translate('rms.p.cap', { n: p.capacity })} ·{' '}
              {translate(`rms.p.appr.${p.approver ?? 'none'}`)}
              {p.inCharge ? ` · ${translate('rms.p.inCharge', { name: p.inCharge })}` : ''}
              {p.bookable?.length ? ` · ${p.bookable.map((b) => translate(`rms.p.who.${b}`)).join(', ')}` : ''}
              {p.labName ? ` · ${p.labName}` : ''}
              {p.state === 'closed' ? ` · ${translate('rms.closed')}` : ''}
            </span>
            {view.manage && <Button onClick={() => setEditing(p)}>{translate('rms.p.edit')}</Button>}
          </li>
        ))}
      </ul>
      {view.manage && <TimetableLoad unit={unit} places={places} />}
      {editing && (
        <PlaceDialog
          unit={unit}
          place={editing === 'new' ? null : editing}
          view={view}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            void load();
          }}
        />
      )}
    </section>
  );
}

function formOf(p: FullPlace | null): PlaceForm {
  const [opens = '08:00', closes = '21:00'] = (p?.hours || '08:00-21:00').split('-');
  return {
    name: p?.name ?? '',
    kind: p?.kind ?? 'room',
    building: p?.building ?? '',
    capacity: p?.capacity == null ? '' : String(p.capacity),
    features: (p?.features ?? []).join(', '),
    notes: p?.notes ?? '',
    approver: p ? (p.approver ?? 'none') : '',
    inChargeMember: p?.inChargeMember ?? '',
    lab: p?.lab ?? '',
    aliases: (p?.aliases ?? []).join(', '),
    opens,
    closes,
    bookable: p?.bookable ?? ['faculty', 'staff'],
    closed: p?.state === 'closed',
  };
}

function PlaceDialog({ unit, place, view, onClose, onSaved }: { unit: string; place: FullPlace | null; view: Overview; onClose: () => void; onSaved: () => void }) {
  const [f, setF] = useState<PlaceForm>(() => formOf(place));
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const set = <K extends keyof PlaceForm>(k: K) => (v: PlaceForm[K]) => setF((x) => ({ ...x, [k]: v }));
  const save = async () => {
    const checked = placeBody(f);
    if ('key' in checked) return setError(translate(checked.key));
    setBusy(true);
    setError('');
    try {
      await post(roomsPath(unit, place ? `/places/${encodeURIComponent(place.slug)}` : '/places'), checked.body);
      onSaved();
    } catch (e) {
      setError(refusalText(e));
      setBusy(false);
    }
  };
  const text = (k: 'name' | 'building' | 'capacity' | 'features' | 'notes' | 'aliases', label: string, max: number) => (
    <label className="ou-field">
      {label}
      <input name={k} value={f[k]} maxLength={max} onChange={(e) => set(k)(e.target.value)} />
    </label>
  );
  const time = (k: 'opens' | 'closes', label: string) => (
    <label className="ou-field">
      {label}
      <select name={k} value={f[k]} onChange={(e) => set(k)(e.target.value)}>
        {HALF_HOURS.map((t) => (
          <option key={t}>{t}</option>
        ))}
      </select>
    </label>
  );
  return (
    <Dialog title={place ? place.name : translate('rms.p.add')} className="ou-place-dialog">
      {text('name', translate('rms.p.name'), 120)}
      <label className="ou-field">
        {translate('rms.p.kind')}
        <select name="kind" value={f.kind} onChange={(e) => set('kind')(e.target.value as PlaceForm['kind'])}>
          {PLACE_KINDS.map((k) => (
            <option key={k} value={k}>
              {translate(`rms.kind.${k}`)}
            </option>
          ))}
        </select>
      </label>
      {text('building', translate('rms.p.building'), 120)}
      {text('capacity', translate('rms.p.capacity'), 4)}
      {text('features', translate('rms.p.features'), 1200)}
      {text('notes', translate('rms.p.notes'), 600)}
      <label className="ou-field">
        {translate('rms.p.approver')}
        <select name="approver" value={f.approver} onChange={(e) => set('approver')(e.target.value)}>
          {!place && <option value="">{translate('rms.p.byKind')}</option>}
          {APPROVERS.map((a) => (
            <option key={a} value={a}>
              {translate(`rms.p.appr.${a}`)}
            </option>
          ))}
        </select>
      </label>
      <label className="ou-field">
        {translate('rms.p.inChargeLabel')}
        <select name="inCharge" value={f.inChargeMember} onChange={(e) => set('inChargeMember')(e.target.value)}>
          <option value="">{translate('rms.p.nobody')}</option>
          {(view.workers ?? []).map((w) => (
            <option key={w.member} value={w.member}>
              {w.name}
            </option>
          ))}
        </select>
      </label>
      <label className="ou-field">
        {translate('rms.p.lab')}
        <select name="lab" value={f.lab} onChange={(e) => set('lab')(e.target.value)}>
          <option value="">{translate('rms.p.noLab')}</option>
          {(view.labs ?? []).map((l) => (
            <option key={l.id} value={l.id}>
              {l.name}
            </option>
          ))}
        </select>
      </label>
      {text('aliases', translate('rms.p.aliases'), 600)}
      {time('opens', translate('rms.p.opens'))}
      {time('closes', translate('rms.p.closes'))}
      <fieldset className="ou-field">
        <legend>{translate('rms.p.whoBooks')}</legend>
        {BOOKERS.map((b) => (
          <label key={b}>
            <input
              type="checkbox"
              checked={f.bookable.includes(b)}
              onChange={(e) => set('bookable')(e.target.checked ? [...f.bookable, b] : f.bookable.filter((x) => x !== b))}
            />{' '}
            {translate(`rms.p.who.${b}`)}
          </label>
        ))}
      </fieldset>
      <label className="ou-field">
        <span>
          <input type="checkbox" checked={f.closed} onChange={(e) => set('closed')(e.target.checked)} /> {translate('rms.p.closed')}
        </span>
      </label>
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        <Button kind="primary" disabled={busy} onClick={() => void save()}>
          {translate('rms.p.save')}
        </Button>
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

function TimetableLoad({ unit, places }: { unit: string; places: Place[] }) {
  const [answer, setAnswer] = useState<TimetableAnswer | null>(null);
  const [read, setRead] = useState<{ rows: TimetableRow[]; skipped: number } | null>(null);
  const [term, setTerm] = useState('');
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const load = useCallback(() => get<TimetableAnswer>(roomsPath(unit, '/timetable')).then(setAnswer, () => setAnswer({})), [unit]);
  useEffect(() => void load(), [load]);

  const pick = async (file: File | undefined) => {
    if (!file) return;
    const r = readTimetable(await file.text());
    setSaid(r ? null : { ok: false, text: translate('rms.t.unreadable') });
    setRead(r);
    const terms = (answer?.terms ?? []).map((t) => ({ key: t.key, start: t.start ?? '', end: t.end ?? '' }));
    if (r) setTerm(defaultTerm(terms, r.rows) ?? '');
  };
  const summary = read ? venueSummary(read.rows, places) : null;
  const send = async () => {
    if (!summary) return;
    try {
      const a = await post<{ sessions?: number; unknown?: string[] }>(roomsPath(unit, '/timetable'), { term, rows: summary.rows });
      setSaid({ ok: true, text: translate('rms.t.loaded', { n: a?.sessions ?? summary.rows.length, unknown: (a?.unknown ?? summary.unknown.map((u) => u.venue)).join(', ') || '—' }) });
      setRead(null);
      void load();
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
    }
  };
  return (
    <div className="ou-timetable" data-part="timetable">
      <h2>{translate('rms.t.title')}</h2>
      <ul className="ou-list">
        {(answer?.loaded ?? []).map((l) => (
          <li key={l.term}>{translate('rms.t.row', { term: answer?.terms?.find((t) => t.key === l.term)?.name ?? l.term, classes: l.classes, places: l.places, day: l.loaded ?? '', by: l.by ?? '' })}</li>
        ))}
      </ul>
      <label className="ou-field">
        {translate('rms.t.file')}
        <input type="file" accept=".json,application/json" onChange={(e) => void pick(e.target.files?.[0])} />
      </label>
      {summary && (
        <>
          <p>{translate('rms.t.summary', { n: summary.rows.length, places: summary.places, skipped: read?.skipped ?? 0 })}</p>
          {summary.unknown.length > 0 && (
            <p className="ou-note">
              {translate('rms.t.unknown')} {summary.unknown.map((u) => `${u.venue} (${u.n})`).join(', ')}
            </p>
          )}
          <label className="ou-field">
            {translate('ofc.c.term')}
            <select name="term" value={term} onChange={(e) => setTerm(e.target.value)}>
              {(answer?.terms ?? []).map((t) => (
                <option key={t.key} value={t.key}>
                  {t.name || t.key}
                </option>
              ))}
            </select>
          </label>
          <Button kind="primary" disabled={summary.rows.length === 0 || !term} onClick={() => void send()}>
            {translate('rms.t.load')}
          </Button>
        </>
      )}
      <SaidText said={said} />
    </div>
  );
}

// Rooms › Book: finding a free place, booking it, a place's calendar and the person's own bookings.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Buttons, Dialog, EmptyLine, Loading, Said, Tabs } from '../../../frame/kit3';
import { get, post, query, refusalText, roomsPath, type CalendarAnswer, type FreeAnswer, type RoomsMine, type RoomsOverview } from './api';
import { addDays, BOOK_KINDS, bookingProblem, gridHours, layDay, readBooking, readPlace, timeText, weekOf, type Booking, type Place } from './booking';
import { BarReason, CloseButton } from './parts';

type Tab = 'find' | 'calendar' | 'mine';
const pad = (n: number) => String(n).padStart(2, '0');
/** The local day and time as "YYYY-MM-DD HH:MM". */
function localNow(): string {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${pad(d.getHours())}:${pad(d.getMinutes())}`;
}
const TIMES = Array.from({ length: 96 }, (_, i) => timeText(i * 15));

export function Rooms({ unit }: { unit: string }) {
  const [view, setView] = useState<RoomsOverview | null>(null);
  const [mine, setMine] = useState<RoomsMine | null>(null);
  const [error, setError] = useState('');
  const [tab, setTab] = useState<Tab>('find');
  const [booking, setBooking] = useState<{ place: string; day: string; from: string; to: string } | null>(null);
  const [calPlace, setCalPlace] = useState('');
  const [stamp, setStamp] = useState(0);

  useEffect(() => {
    get<RoomsOverview>(roomsPath(unit)).then((a) => setView({ ...a, places: (a?.places ?? []).map(readPlace) }), (e) => setError(refusalText(e)));
    get<unknown>('/v1/rooms/mine').then((a) => setMine(readMine(a)), () => setMine(readMine(null)));
  }, [unit]);
  const changed = (m: RoomsMine) => {
    setMine(readMine(m));
    setStamp((s) => s + 1);
  };
  const [item, setItem] = useState<(Booking & { type?: string }) | null>(null);

  if (error && !view) return <Said ok={false}>{error}</Said>;
  if (!view) return <Loading />;
  const today = view.today || localNow().slice(0, 10);
  const bookable = view.places.filter((p) => p.mayBook && p.state === 'open');
  const startBooking = (place?: string, day = today, from = '10:00', to = '11:00') =>
    setBooking({ place: place ?? (calPlace && bookable.some((p) => p.slug === calPlace) ? calPlace : (bookable[0]?.slug ?? '')), day, from, to });

  return (
    <section className="ou-rooms" data-screen="rooms">
      <h1>{translate('rms.title')}</h1>
      <Tabs
        label={translate('rms.title')}
        value={tab}
        onChange={setTab}
        tabs={[
          { id: 'find', label: translate('rms.tab.find') },
          { id: 'calendar', label: translate('rms.tab.calendar') },
          { id: 'mine', label: translate('rms.tab.mineN', { n: mine?.toAnswer.length ?? 0 }) },
        ]}
      />
      {bookable.length > 0 && (
        <Buttons>
          <Button kind="primary" onClick={() => startBooking()}>
            {translate('rms.book')}
          </Button>
        </Buttons>
      )}
      {tab === 'find' && <Find unit={unit} today={today} places={view.places} onBook={(p, d, f, t) => startBooking(p, d, f, t)} />}
      {tab === 'calendar' && <Calendar key={stamp} unit={unit} places={view.places} today={today} place={calPlace || view.places[0]?.slug || ''} onPlace={setCalPlace} onItem={setItem} />}
      {tab === 'mine' && (
        <Mine
          mine={mine}
          places={view.places}
          onItem={setItem}
          onCalendar={(place) => {
            setCalPlace(place);
            setTab('calendar');
          }}
        />
      )}
      {item && (
        <ItemDialog
          unit={unit}
          item={item}
          places={view.places}
          onClose={() => setItem(null)}
          onChanged={(m) => {
            changed(m);
            setItem(null);
          }}
        />
      )}
      {booking && (
        <BookDialog
          unit={unit}
          places={bookable}
          start={booking}
          onClose={() => setBooking(null)}
          onBooked={changed}
        />
      )}
    </section>
  );
}

function TimeField({ label, value, onChange }: { label: string; value: string; onChange: (v: string) => void }) {
  return (
    <label className="ou-field">
      {label}
      <select value={value} onChange={(e) => onChange(e.target.value)}>
        {TIMES.map((t) => (
          <option key={t}>{t}</option>
        ))}
      </select>
    </label>
  );
}

function Find({ unit, today, places, onBook }: { unit: string; today: string; places: Place[]; onBook: (place: string, day: string, from: string, to: string) => void }) {
  const [day, setDay] = useState(today);
  const [from, setFrom] = useState('10:00');
  const [to, setTo] = useState('11:00');
  const [answer, setAnswer] = useState<FreeAnswer | null>(null);
  const [error, setError] = useState('');

  const search = async () => {
    setError('');
    if (to <= from) {
      setError(translate('rms.b.endAfter'));
      return;
    }
    try {
      const a = await get<FreeAnswer>(roomsPath(unit, `/free${query({ date: day, from, to })}`));
      // A free place may come as its slug alone.
      const place = (p: unknown) => (typeof p === 'string' ? (places.find((x) => x.slug === p) ?? readPlace({ slug: p })) : readPlace(p));
      setAnswer({ ...a, free: (a?.free ?? []).map(place), taken: (a?.taken ?? []).map((t) => ({ ...place(t), clashes: t.clashes ?? [] })) });
    } catch (e) {
      setError(refusalText(e));
    }
  };

  return (
    <div className="ou-find">
      <label className="ou-field">
        {translate('rms.day')}
        <input type="date" value={day} min={today} onChange={(e) => setDay(e.target.value)} />
      </label>
      <TimeField label={translate('rms.from')} value={from} onChange={setFrom} />
      <TimeField label={translate('rms.to')} value={to} onChange={setTo} />
      <Button onClick={() => void search()}>{translate('rms.search')}</Button>
      {error && <Said ok={false}>{error}</Said>}
      {answer && (
        <>
          {answer.holiday && <p>{translate('rms.holiday', { name: answer.holiday })}</p>}
          <h2>{translate('rms.free')}</h2>
          <ul className="ou-list">
            {answer.free.map((p) => (
              <li key={p.slug} data-free={p.slug}>
                {p.name} · {p.needsYes ? translate('rms.needsYes') : translate('rms.atOnce')}
                {p.mayBook === false ? ` · ${translate('rms.notForYou')}` : <Button onClick={() => onBook(p.slug, day, from, to)}>{translate('rms.book')}</Button>}
              </li>
            ))}
          </ul>
          <h2>{translate('rms.taken')}</h2>
          <ul className="ou-list">
            {answer.taken.map((p) => (
              <li key={p.slug} data-taken={p.slug}>
                {p.name}: {p.clashes.map((c) => `${translate(c.with === 'class' ? 'rms.class' : 'rms.booking')} ${c.title} ${c.from}–${c.to}`).join('; ')}
              </li>
            ))}
          </ul>
        </>
      )}
    </div>
  );
}

function BookDialog({ unit, places, start, onClose, onBooked }: { unit: string; places: Place[]; start: { place: string; day: string; from: string; to: string }; onClose: () => void; onBooked: (m: RoomsMine) => void }) {
  const [f, setF] = useState({ ...start, kind: 'adhoc', title: '' });
  const [error, setError] = useState('');
  const [done, setDone] = useState('');
  const [busy, setBusy] = useState(false);
  const place = places.find((p) => p.slug === f.place);
  const set = (k: keyof typeof f) => (v: string) => setF((x) => ({ ...x, [k]: v }));

  const send = async () => {
    setError('');
    const problem = bookingProblem({ day: f.day, from: f.from, to: f.to, title: f.title, place: { hours: place?.hours } }, localNow());
    if (problem) {
      setError(translate(problem.key, problem.values));
      return;
    }
    setBusy(true);
    try {
      const a = await post<RoomsMine & { booking?: Booking }>(roomsPath(unit, '/bookings'), { place: f.place, from: `${f.day} ${f.from}`, to: `${f.day} ${f.to}`, kind: f.kind, title: f.title.trim() });
      onBooked(a);
      setDone(a.booking?.state === 'asked' ? translate('rms.b.asked') : translate('rms.b.booked', { day: f.day, from: f.from, to: f.to }));
    } catch (e) {
      setError(refusalText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog title={translate('rms.book')} className="ou-book">
      <label className="ou-field">
        {translate('rms.place')}
        <select value={f.place} onChange={(e) => set('place')(e.target.value)}>
          {places.map((p) => (
            <option key={p.slug} value={p.slug}>
              {p.name}
            </option>
          ))}
        </select>
      </label>
      <label className="ou-field">
        {translate('rms.day')}
        <input type="date" value={f.day} onChange={(e) => set('day')(e.target.value)} />
      </label>
      <TimeField label={translate('rms.from')} value={f.from} onChange={set('from')} />
      <TimeField label={translate('rms.to')} value={f.to} onChange={set('to')} />
      <label className="ou-field">
        {translate('rms.what')}
        <input name="title" value={f.title} maxLength={120} onChange={(e) => set('title')(e.target.value)} />
      </label>
      <label className="ou-field">
        <select value={f.kind} onChange={(e) => set('kind')(e.target.value)}>
          {BOOK_KINDS.map((k) => (
            <option key={k} value={k}>
              {translate(`rms.k.${k}`)}
            </option>
          ))}
        </select>
      </label>
      {error && <Said ok={false}>{error}</Said>}
      {done && <Said>{done}</Said>}
      <Buttons>
        {!done && (
          <Button kind="primary" disabled={busy || !place} onClick={() => void send()}>
            {place?.needsYes ? translate('rms.ask') : translate('rms.book')}
          </Button>
        )}
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

function Calendar({ unit, places, today, place, onPlace, onItem }: { unit: string; places: Place[]; today: string; place: string; onPlace: (p: string) => void; onItem: (b: Booking & { type?: string }) => void }) {
  const [day, setDay] = useState(today);
  const [week, setWeek] = useState(false);
  const [cal, setCal] = useState<CalendarAnswer | null>(null);
  const [error, setError] = useState('');
  const days = useMemo(() => (week ? weekOf(day) : [day]), [week, day]);
  const shown = places.find((p) => p.slug === place);
  const grid = gridHours(shown?.hours);

  const load = useCallback(async () => {
    if (!place) return;
    try {
      const a = await get<CalendarAnswer>(roomsPath(unit, `/places/${encodeURIComponent(place)}/calendar${query({ from: days[0], to: days[days.length - 1] })}`));
      setCal({ ...a, items: (a?.items ?? []).map((i) => readBooking(i)), holidays: a?.holidays ?? {}, notes: a?.notes ?? [] });
      setError('');
    } catch (e) {
      setError(refusalText(e));
    }
  }, [unit, place, days]);
  useEffect(() => void load(), [load]);

  const items = (cal?.items ?? []).filter((i) => i.state !== 'cancelled' && i.state !== 'declined' && i.state !== 'lapsed');
  const hours = Array.from({ length: Math.floor((grid.end - grid.start) / 60) + 1 }, (_, i) => grid.start + i * 60).filter((m) => m % 60 === 0);
  return (
    <div className="ou-cal">
      <select aria-label={translate('rms.place')} value={place} onChange={(e) => onPlace(e.target.value)}>
        {places.map((p) => (
          <option key={p.slug} value={p.slug}>
            {p.name}
            {p.state === 'closed' ? ` (${translate('rms.closed')})` : ''}
          </option>
        ))}
      </select>
      <Buttons>
        <Button onClick={() => setWeek(false)}>{translate('rms.dayView')}</Button>
        <Button onClick={() => setWeek(true)}>{translate('rms.weekView')}</Button>
        <Button onClick={() => setDay(addDays(day, week ? -7 : -1))}>{translate('rms.prev')}</Button>
        <Button onClick={() => setDay(today)}>{translate('rms.today')}</Button>
        <Button onClick={() => setDay(addDays(day, week ? 7 : 1))}>{translate('rms.next')}</Button>
      </Buttons>
      {error && <Said ok={false}>{error}</Said>}
      <div className="ou-grid" style={{ display: 'grid', gridTemplateColumns: `3em repeat(${days.length}, 1fr)`, height: 520 }}>
        <div style={{ position: 'relative' }}>
          {hours.map((m) => (
            <span key={m} style={{ position: 'absolute', top: `${((m - grid.start) / (grid.end - grid.start)) * 100}%`, fontSize: 11 }}>
              {timeText(m)}
            </span>
          ))}
        </div>
        {days.map((d) => (
          <div key={d} data-day={d} style={{ position: 'relative', borderLeft: '1px solid var(--line, #ccc)' }}>
            {layDay(items, d, grid).map((l) => (
              <div
                key={l.item.id}
                data-block={l.item.id}
                role="button"
                tabIndex={0}
                onClick={() => onItem(l.item)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter') onItem(l.item);
                }}
                className={`ou-blk is-${l.item.type === 'class' ? 'class' : l.item.state}`}
                title={l.item.title}
                style={{
                  position: 'absolute',
                  top: `${l.top * 100}%`,
                  height: `${l.height * 100}%`,
                  left: `${(l.lane / l.lanes) * 100}%`,
                  width: `${100 / l.lanes}%`,
                  background: l.item.type === 'class' ? '#d9e2ef' : l.item.state === 'asked' ? '#f6e7c1' : '#cfe8d4',
                  border: '1px solid #8893a0',
                  fontSize: 11,
                  overflow: 'hidden',
                }}
              >
                {l.item.title}
              </div>
            ))}
          </div>
        ))}
      </div>
      {days.map((d) => (cal?.holidays?.[d] ? <p key={d}>{translate('rms.holiday', { name: cal.holidays[d] })}</p> : null))}
      {(cal?.notes ?? []).map((n) => (
        <p key={`${n.date}-${n.a}-${n.b}`} className="ou-note">
          {translate('rms.doubled', { day: n.date, a: n.a, b: n.b })}
        </p>
      ))}
    </div>
  );
}

function Mine({ mine, places, onItem, onCalendar }: { mine: RoomsMine | null; places: Place[]; onItem: (b: Booking) => void; onCalendar: (place: string) => void }) {
  if (!mine) return <Loading />;
  const now = mine.now || localNow();
  const coming = mine.mine.filter((b) => (b.state === 'asked' || b.state === 'confirmed') && b.to > now).sort((a, b) => a.from.localeCompare(b.from));
  const earlier = mine.mine.filter((b) => !coming.includes(b)).sort((a, b) => b.from.localeCompare(a.from));
  const row = (b: Booking, asks = false) => (
    <li key={b.id} data-booking={b.id} data-state={b.state} className="ou-row">
      <button type="button" className="ou-member" onClick={() => onItem(b)}>
        {asks && b.who ? `${translate('rms.asks', { who: b.who })} · ` : ''}
        {b.placeName ?? places.find((p) => p.slug === b.place)?.name ?? b.place} · {b.from}–{b.to.slice(11)} · {b.title} · {translate(`rms.st.${b.state}`)}
      </button>
      <Button onClick={() => onCalendar(b.place)}>{translate('rms.tab.calendar')}</Button>
    </li>
  );
  if (!mine.mine.length && !mine.toAnswer.length) return <EmptyLine>{translate('rms.nothing')}</EmptyLine>;
  return (
    <div className="ou-mine">
      {mine.toAnswer.length > 0 && <h2>{translate('rms.waiting')}</h2>}
      <ul className="ou-list ou-to-answer">{mine.toAnswer.map((b) => row(b, true))}</ul>
      <h2>{translate('rms.coming')}</h2>
      <ul className="ou-list ou-coming">{coming.map((b) => row(b))}</ul>
      <h2>{translate('rms.earlier')}</h2>
      <ul className="ou-list ou-earlier">{earlier.map((b) => row(b))}</ul>
    </div>
  );
}

/** The person's bookings as the screens use them; a failed read gives empty lists with today and the local time. */
function readMine(v: unknown): RoomsMine {
  const a = (v && typeof v === 'object' ? v : {}) as Record<string, unknown>;
  const list = (x: unknown) => (Array.isArray(x) ? x.map((b) => readBooking(b)) : []);
  const today = typeof a.today === 'string' && a.today ? a.today : localNow().slice(0, 10);
  const now = typeof a.now === 'string' && a.now ? (a.now.length <= 5 ? `${today} ${a.now}` : a.now) : localNow();
  return { mine: list(a.mine ?? a.bookings), toAnswer: list(a.toAnswer), today, now };
}

/** A class or a booking: what it is, and for a booking the answer or the cancelling the person may give. */
function ItemDialog({ unit, item, places, onClose, onChanged }: { unit: string; item: Booking & { type?: string; term?: string }; places: Place[]; onClose: () => void; onChanged: (m: RoomsMine) => void }) {
  const [reason, setReason] = useState('');
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const when = `${item.from}–${item.to.slice(11)}`;
  const placeName = item.placeName ?? places.find((p) => p.slug === item.place)?.name ?? item.place;
  const call = async (path: string, body: Record<string, unknown>, needsReason: string | null) => {
    if (needsReason && !reason.trim()) return setError(translate(needsReason));
    setBusy(true);
    setError('');
    try {
      onChanged(await post<RoomsMine>(roomsPath(unit, `/bookings/${encodeURIComponent(item.id)}/${path}`), { ...body, reason: reason.trim() }));
    } catch (e) {
      setError(refusalText(e));
      setBusy(false);
    }
  };
  if (item.type === 'class')
    return (
      <Dialog title={item.title} className="ou-item">
        <p>{when}</p>
        {item.term && <p>{item.term}</p>}
        <p>{translate('rms.i.fixed')}</p>
        <Buttons>
          <CloseButton onClose={onClose} />
        </Buttons>
      </Dialog>
    );
  const ask = item.mayAnswer && item.state === 'asked';
  const cancel = item.mayCancel && (item.state === 'asked' || item.state === 'confirmed');
  return (
    <Dialog title={item.title} className="ou-item">
      <p>{when} · {placeName}</p>
      {item.who && <p>{translate('rms.i.who', { who: item.who })}</p>}
      <p>{translate(`rms.st.${item.state}`)}{item.answeredBy ? ` · ${translate('rms.i.answeredBy', { who: item.answeredBy })}` : ''}</p>
      {item.reason && <p>{translate('ofc.j.note', { note: item.reason })}</p>}
      {(ask || (cancel && !item.mine)) && (
        <BarReason id="booking-answer" to={item.who ?? placeName} reason={reason} onReason={(w) => (setReason(w), setError(''))} />
      )}
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        {ask && (
          <>
            <Button disabled={busy} onClick={() => void call('answer', { yes: false }, 'ofc.j.reasonFirst')}>
              {translate('ofc.j.no')}
            </Button>
            <Button kind="primary" disabled={busy} onClick={() => void call('answer', { yes: true }, null)}>
              {translate('rms.i.yes')}
            </Button>
          </>
        )}
        {cancel && (
          <Button disabled={busy} onClick={() => void call('cancel', {}, item.mine ? null : 'rms.i.reasonFirst')}>
            {translate('rms.cancel')}
          </Button>
        )}
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

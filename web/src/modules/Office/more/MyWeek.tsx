// A student's week: their batch's published classes for one week of the term, read from the Office, a week at a time.
import { useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, ErrorLine, studioStore } from '../../../frame/kit3';
import { useTimetableAccess, weekUnit } from '../../../frame/timetableAccess';
import { $, arr, dateText, momentText, num, obj, str, type Json } from '../model';
import { daysAfter } from './dates';

const CHOICE = 'kelm-myweek.';

function chosenGroup(): string {
  try {
    return localStorage.getItem(CHOICE + studioStore.get().myUser) ?? '';
  } catch {
    return '';
  }
}
function keepGroup(group: string): void {
  try {
    localStorage.setItem(CHOICE + studioStore.get().myUser, group);
  } catch {
    // Without storage the choice lasts while the page is open.
  }
}

/** The batches a student belongs to, as the identity names them. */
export const studentGroups = (me: unknown): { id: string; short: string }[] =>
  arr<Json>(obj(me)?.groups)
    .map((g) => ({ id: str(g.id), short: str(g.short) || str(g.id) }))
    .filter((g) => g.id);

/** One published block of the week as a line: code and title, when, rooms and teachers. */
export function blockLine(b: Json): string {
  const when = b.block === 'weekly_recurring' ? str(b.slot) || translate('ow.weekly') : translate('ow.weeks', { a: num(b.w) ?? '', b: num(b.we) ?? '' });
  const rooms = arr(b.venues).map((v) => str(v)).filter(Boolean).join(' + ');
  const who = arr(b.fac).map((v) => str(v)).filter(Boolean).join(', ') || translate('ow.noTeacher');
  return [`${str(b.code)} ${str(b.title)}`.trim(), when, rooms, who].filter(Boolean).join(' · ');
}

export function MyWeek() {
  const unit = weekUnit(useTimetableAccess());
  const [me, setMe] = useState<Json | null>(null);
  const [group, setGroup] = useState('');
  const [date, setDate] = useState('');
  const [week, setWeek] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const slug = unit?.myWeek ? unit.slug : '';

  useEffect(() => {
    if (!slug) return;
    let live = true;
    void $.meRaw(slug, false).then((r) => {
      if (!live) return;
      const m = obj(r?.me);
      if (!m) return setErr(translate('ow.noIdentity'));
      setMe(m);
      const groups = studentGroups(m);
      const kept = chosenGroup();
      setGroup(groups.some((g) => g.id === kept) ? kept : (groups[0]?.id ?? ''));
      setDate(str(m.today) || new Date().toISOString().slice(0, 10));
    });
    return () => void (live = false);
  }, [slug]);

  useEffect(() => {
    if (!slug || !group || !date || !me) return;
    let live = true;
    const term = str(obj(me.term)?.key);
    $.weekRaw(group, date, term, slug).then(
      (a) => live && (setWeek(obj(a)), setErr(null)),
      (e) => live && setErr(errorText(e)),
    );
    return () => void (live = false);
  }, [slug, group, date, me]);

  if (!unit) return null;
  if (!unit.myWeek) return <p className="om-note">{translate('ow.teacher')}</p>;
  const groups = studentGroups(me);
  const blocks = arr<Json>(week?.blocks);
  const n = num(week?.week);
  const published = str(week?.published);
  return (
    <section className="om-page" data-my-week>
      <h2>{translate('ow.title')}</h2>
      {err && <ErrorLine>{translate('ow.err', { e: err })}</ErrorLine>}
      {me && groups.length === 0 && <p>{translate('ow.noBatch')}</p>}
      {groups.length > 1 && (
        <label className="om-field">
          {translate('ow.batch')}{' '}
          <select
            value={group}
            onChange={(e) => {
              keepGroup(e.target.value);
              setGroup(e.target.value);
            }}
          >
            {groups.map((g) => (
              <option key={g.id} value={g.id}>
                {g.short}
              </option>
            ))}
          </select>
        </label>
      )}
      {week && (
        <>
          <div className="om-acts">
            <Button onClick={() => setDate(daysAfter(date, -7))}>{translate('ow.prev')}</Button>
            <b>{n !== null ? translate('ow.week', { n, date: dateText(date) }) : translate('ow.outside', { date: dateText(date) })}</b>
            <Button onClick={() => setDate(daysAfter(date, 7))}>{translate('ow.next')}</Button>
          </div>
          <p className="om-note">{published ? translate('ow.published', { at: momentText(published) }) : translate('ow.notPublished')}</p>
          {blocks.length === 0 ? (
            <p>{translate('ow.none', { batch: groups.find((g) => g.id === group)?.short ?? group })}</p>
          ) : (
            <ul className="om-list" data-week-blocks>
              {blocks.map((b) => (
                <li key={str(b.id)}>{blockLine(b)}</li>
              ))}
            </ul>
          )}
        </>
      )}
    </section>
  );
}

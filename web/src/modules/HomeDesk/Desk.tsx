// The Home desk's pieces: the soon banner, the asked list, and the desk strip the Home page places.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { go } from '../../frame/nav';
import { itemColour, soonItem, type HomeRecord } from '../../frame/desk/desk';
import { EventRow } from './Calendar';
import { useClock, useDeskRecord } from '../../frame/desk/useDesk';

type OpenCourse = (slug: string, thing?: unknown) => void;

export function SoonBanner({ record, now, openCourse }: { record: HomeRecord | null; now: Date; openCourse: OpenCourse }) {
  const soon = soonItem(record, now);
  if (!soon) return null;
  const { item, minutes } = soon;
  return (
    <div className="hd-soon" role="status">
      <span className="hd-dot" style={{ background: itemColour(item) }} />
      <b>{item.title}</b> {translate('hd.startsIn', { n: minutes })} · {item.courseTitle}
      <button type="button" className="primary" onClick={() => openCourse(item.course, item.thing)}>
        {translate('hd.openRoom')}
      </button>
    </div>
  );
}

export interface Look {
  owner?: string;
  course?: string;
  id?: string;
  closed?: boolean;
  byName?: string;
  question?: string;
}
export interface Course {
  slug: string;
  title: string;
}
export interface AskedItem {
  key: string;
  kind: 'look' | 'walk' | 'wall';
  title: string;
  sub: string;
  look?: Look;
  course?: Course;
}

/** The first three open looks asked of the person, then the walks and walls of courses they do not teach. */
export function askedItems(looks: { forMe?: Look[] } | null, pins: { teaching?: Course[]; walks?: Course[]; walls?: Course[] } | null): AskedItem[] {
  const out: AskedItem[] = [];
  for (const l of (looks?.forMe ?? []).filter((l) => !l.closed).slice(0, 3))
    out.push({ key: `look-${l.owner}-${l.id}`, kind: 'look', title: translate('h3.lookAsked'), sub: translate('h3.lookSub', { name: l.byName ?? '', q: (l.question ?? '').split('\n')[0] }), look: l });
  const teaching = new Set((pins?.teaching ?? []).map((c) => c.slug));
  for (const c of pins?.walks ?? []) if (!teaching.has(c.slug)) out.push({ key: `walk-${c.slug}`, kind: 'walk', title: translate('h3.walk'), sub: translate('h3.walkSub', { course: c.title }), course: c });
  for (const c of pins?.walls ?? []) if (!teaching.has(c.slug)) out.push({ key: `wall-${c.slug}`, kind: 'wall', title: translate('h3.wall'), sub: translate('h3.wallSub', { course: c.title }), course: c });
  return out;
}

export function AskedList({ open, card, openLive }: { open: (item: AskedItem) => void; card?: boolean; openLive?: () => void }) {
  const [items, setItems] = useState<AskedItem[] | null>(null);
  useEffect(() => {
    let live = true;
    const read = () =>
      void Promise.all([api<{ forMe?: Look[] }>('/v1/looks').catch(() => null), api<{ teaching?: Course[]; walks?: Course[]; walls?: Course[] }>('/v1/pins').catch(() => null)]).then(
        ([looks, pins]) => live && setItems(askedItems(looks, pins)),
      );
    read();
    window.addEventListener('kelm-looks-changed', read);
    window.addEventListener('kelm-pins-changed', read);
    return () => {
      live = false;
      window.removeEventListener('kelm-looks-changed', read);
      window.removeEventListener('kelm-pins-changed', read);
    };
  }, []);
  if (!items || items.length === 0) return null;
  if (card)
    return (
      <div className="fr-card hd-asked-card" data-card="asked">
        <small>{translate('fr3.card.asked')}</small>
        {items.slice(0, 2).map((i) => (
          <button key={i.key} type="button" className="link" data-asked={i.kind} onClick={() => open(i)}>
            {i.title} · {i.sub}
          </button>
        ))}
        <button type="button" className="link" onClick={openLive}>
          {translate('fr3.asked.open')}
        </button>
      </div>
    );
  return (
    <section className="hd-asked">
      <h2 className="set-label">{translate('h3.asked')}</h2>
      <p className="v3-sub">{translate('h3.askedSub')}</p>
      <ul>
        {items.map((i) => (
          <li key={i.key}>
            <button type="button" onClick={() => open(i)}>
              <b>{i.title}</b> <small>{i.sub}</small>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

const openCourse: OpenCourse = (slug) => go({ kind: 'room', slug });

/** What the Home page shows of the desk: the soon banner and the coming days; nothing while there is neither. */
export function HomeDeskStrip({ signedIn }: { signedIn: boolean }) {
  const now = useClock();
  const record = useDeskRecord(signedIn);
  if (!signedIn || !record) return null;
  const soon = soonItem(record, now);
  if (!soon && record.coming.length === 0) return null;
  return (
    <div className="hd-desk">
      <SoonBanner record={record} now={now} openCourse={openCourse} />
      {record.coming.length > 0 && (
        <ul className="hd-coming">
          {record.coming.map((it) => (
            <EventRow key={it.id} item={it} showDay now={now} openCourse={openCourse} />
          ))}
        </ul>
      )}
    </div>
  );
}

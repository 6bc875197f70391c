// The front room's parts for Home: the week line and the two rows of cards. The Home passes in what it gathered;
// `HomeFrontRoom` reads it from the studio's store so the Home needs only to place it.
import { useEffect, useRef, type ReactNode } from 'react';
import { translate } from '../../i18n/lang';
import { OpenCard } from '../../frame/kit3/cards';
import { useStudio } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { briefKeyLine, comingLines, forYouLine, replyItem, weekLine, type CurrentBrief, type Desk, type InboxItem } from './frontRoom';
import { useClock, useDesk } from './data';

export interface Resume {
  slug: string;
  title: string;
  sub: string;
}

export interface FrontRoomProps {
  now: Date;
  desk: Desk | null;
  deskFailed?: boolean;
  inbox: InboxItem[] | null;
  inboxFailed?: boolean;
  brief?: CurrentBrief | null;
  resume?: Resume | null;
  asked?: ReactNode;
  consents?: number;
  /** New-account applications waiting for someone who may answer them; none or 0 leaves the card out. */
  applications?: number;
  onAlbum: (slug: string, thing: unknown) => void;
  onResume: (slug: string) => void;
  onWire: (course: string, thing: unknown) => void;
  onCalendar: () => void;
  onInbox: () => void;
  onConsents: () => void;
  onApplications: () => void;
}

export function WeekLine({ desk, now }: { desk: Desk | null; now: Date }) {
  return <p data-front-week>{weekLine(desk, now)}</p>;
}

// A card whose data is still being read says so.
function Placeholders() {
  return (
    <span className="fr-wait" role="status">
      {translate('common.loading')}
    </span>
  );
}

/** While the desk and inbox load: two rows of empty cards, marked busy. */
export function FrontRoomLoading() {
  return (
    <div className="fr-rows" aria-busy="true">
      {[0, 1].map((r) => (
        <div key={r} className="fr-row">
          {[0, 1, 2].map((c) => (
            <div key={c} className="fr-card fr-empty" />
          ))}
        </div>
      ))}
    </div>
  );
}

export function FrontRoomCards(p: FrontRoomProps) {
  const reply = p.inbox ? replyItem(p.inbox) : null;
  const coming = comingLines(p.desk, p.now);
  return (
    <div className="fr-rows" data-front-room>
      {(p.brief || p.resume || reply) && (
        <section className="fr-row" aria-label={translate('fr4.nextRow')}>
          <h2>{translate('fr4.nextRow')}</h2>
          {p.brief && (
            <OpenCard className="fr-card" onOpen={() => p.onAlbum(p.brief!.slug, p.brief!.thing)}>
              <small data-card-key="brief">{briefKeyLine(p.brief, p.desk, p.now)}</small>
              <strong>{p.brief.title}</strong>
              <span>{p.brief.courseTitle}</span>
            </OpenCard>
          )}
          {p.resume && (
            <OpenCard className="fr-card" onOpen={() => p.onResume(p.resume!.slug)}>
              <small>{translate('fp.h.resume')}</small>
              <strong>{p.resume.title}</strong>
              <span>{p.resume.sub}</span>
            </OpenCard>
          )}
          {reply && (
            <OpenCard className="fr-card" onOpen={() => p.onWire(String(reply.course ?? ''), reply.thing)}>
              <small data-card-key="reply">{reply.author ? translate('fr4.from', { name: reply.author }) : translate('fr4.aReply')}</small>
              <strong>{reply.subject}</strong>
              <span>{reply.courseTitle}</span>
            </OpenCard>
          )}
        </section>
      )}
      <section className="fr-row" aria-label={translate('fr4.forYouRow')}>
        <h2>{translate('fr4.forYouRow')}</h2>
        <div className="fr-card" data-card="for-you">
          <small>{translate('fr4.forYou')}</small>
          {p.inbox === null ? p.inboxFailed ? <span>{translate('fx.cantLoad')}</span> : <Placeholders /> : <span>{forYouLine(p.inbox)}</span>}
          <button type="button" className="page-back" onClick={p.onInbox}>
            {translate('fr4.openInbox')}
          </button>
        </div>
        <div className="fr-card" data-card="coming">
          <small>{translate('fr4.comingUp')}</small>
          {p.desk === null ? (
            p.deskFailed ? <span>{translate('fx.cantLoad')}</span> : <Placeholders />
          ) : coming.length ? (
            coming.map((l, i) => <span key={i}>{l}</span>)
          ) : (
            <span>{translate('fr4.nothingDated')}</span>
          )}
          <button type="button" className="page-back" onClick={p.onCalendar}>
            {translate('fr4.calendar')}
          </button>
        </div>
        {p.asked}
      </section>
      {!!p.applications && (
        <div className="fr-card" data-card="applications">
          <small>{translate('onav.st.k')}</small>
          <span>{translate('onav.st.line')}</span>
          <button type="button" className="page-back" onClick={p.onApplications}>
            {translate('onav.st.open')}
          </button>
        </div>
      )}
      {!!p.consents && (
        <div className="fr-card" data-card="consents">
          <small>{translate('fr4.waitingAnswer')}</small>
          <span>{translate('fr3.consent.line')}</span>
          <button type="button" className="page-back" onClick={p.onConsents}>
            {translate('fr4.answerConsents')}
          </button>
        </div>
      )}
      <p className="tch-note">{translate('fr4.noMeasure')}</p>
    </div>
  );
}

const listOf = <T,>(v: unknown, key: string): T[] | null => {
  const l = v && typeof v === 'object' ? (v as Record<string, unknown>)[key] : null;
  return Array.isArray(l) ? (l as T[]) : null;
};

/** A brief being made, as the studio keeps it, when it names its course, thing and title. */
function currentBrief(v: unknown): CurrentBrief | null {
  const b = (v ?? {}) as Record<string, unknown>;
  if (typeof b.slug !== 'string' || b.thing === undefined || typeof b.title !== 'string') return null;
  return { slug: b.slug, thing: b.thing, title: b.title, courseTitle: typeof b.courseTitle === 'string' ? b.courseTitle : '', due: typeof b.due === 'string' ? b.due : undefined };
}

export interface HomeFrontRoomProps {
  asked?: ReactNode;
  resume?: Resume | null;
  /** The brief shown when none is being made: the first one due among the person's things. */
  brief?: CurrentBrief | null;
  applications?: number;
  onCalendar?: () => void;
}

/** The front room as Home places it: the desk the studio holds, else the Home desk's answer read here once; the
 * inbox the frame reads into the studio. A card whose data is still being read says so. */
export function HomeFrontRoom({ asked, resume, brief, applications, onCalendar }: HomeFrontRoomProps) {
  const now = useClock();
  const s = useStudio((x) => x);
  const ownDesk = useDesk();
  // The frame reads the inbox at sign-in; one it read before Home was shown may be old by now, so Home asks again.
  const heldInbox = useRef(s.inbox !== null);
  useEffect(() => {
    if (heldInbox.current) window.dispatchEvent(new Event('kelm-inbox'));
  }, []);
  const deskValue = s.desk ?? ownDesk.value;
  const deskFailed = s.deskErr || (s.desk === null && ownDesk.failed);
  const desk = deskValue && typeof deskValue === 'object' ? ({ ...(deskValue as object), coming: listOf(deskValue, 'coming') ?? [] } as Desk) : null;
  const inbox = listOf<InboxItem>(s.inbox, 'items');
  const inboxFailed = s.inboxErr;
  const consents = listOf<unknown>(s.consent, 'waiting')?.length ?? 0;
  return (
    <>
      {desk && <WeekLine desk={desk} now={now} />}
      <FrontRoomCards
        now={now}
        desk={desk}
        deskFailed={deskFailed}
        inbox={inbox}
        inboxFailed={inboxFailed}
        brief={currentBrief(s.nowMake) ?? brief ?? null}
        resume={resume}
        asked={asked}
        consents={consents}
        applications={applications}
        onAlbum={(slug, thing) => go({ kind: 'album', slug, thing })}
        onResume={(slug) => go({ kind: 'room', slug })}
        onWire={(course, thing) => go({ kind: 'wire', slug: course, thing: typeof thing === 'number' || typeof thing === 'string' ? thing : undefined })}
        onCalendar={onCalendar ?? (() => go({ kind: 'calendar' }))}
        onInbox={() => go({ kind: 'wire' })}
        onConsents={() => go({ kind: 'you', page: 'consents' })}
        onApplications={() => go({ kind: 'you', page: 'signups' })}
      />
    </>
  );
}

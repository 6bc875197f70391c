// The teaching Reviews screen ("Waiting for you", by the day each brief is due) and the hand-ins of one brief, in
// which feedback is written, kept and returned all together.
import { useCallback, useEffect, useLayoutEffect, useMemo, useState } from 'react';
import { currentLocale, translate, translateCount } from '../../i18n/lang';
import { errorText } from '../../frame/apiCore';
import { EmptyLine, Loading, MoreMenu, useStudio, type MenuItem, type View, type ViewTo, ErrorLine } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { studioBar, useBarContext, type ScreenContext } from '../../frame/bar';
import { PanelFrame, panels, windowRequests, type OwnScreenProps } from '../../frame/panels';
import { classView, waitingOf } from '../../frame/classes';
import { pulse } from '../../frame/pulse';
import { ThingPage } from './ThingPage';
import { translateTitle } from '../../frame/wire/translate';
import { returnAllFromPage } from './heldBar';
import { dueLead, handinRows, juriesOf, namesHidden, queueSub, reviewBrief, reviewsFor, waits, type ReviewBrief } from './reviews';
import { loadThing, str, unholdText } from '../../frame/wire/thing';
import { loadPart } from '../../frame/parts';

type Rec = Record<string, unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const failText = (e: unknown) => errorText(e, { signedOut: 'ask.signedOut' });

export const handinsView = (course: string, brief: number): ViewTo => ({ kind: 'place', id: 't-reviews', page: 'handins', course, brief });

/** The courses the person teaches, seeds left out. */
export function taughtForReview(courses: unknown): { slug: string; title: string }[] {
  return (Array.isArray(courses) ? courses : [])
    .map(rec)
    .filter((c) => c.teaching === true && c.seed !== true && typeof c.slug === 'string' && c.slug !== '')
    .map((c) => ({ slug: c.slug as string, title: str(c.title) || (c.slug as string) }));
}

/** A number that moves on each of the page events given, so screens read again. */
function useEventTick(events: string[], accept: (e: Event) => boolean = () => true): number {
  const [tick, setTick] = useState(0);
  useEffect(() => {
    const on = (e: Event) => accept(e) && setTick((n) => n + 1);
    events.forEach((n) => window.addEventListener(n, on));
    return () => events.forEach((n) => window.removeEventListener(n, on));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [events.join(' ')]);
  return tick;
}

function Row({ lead, title, sub, action, primary, onAct, data }: { lead?: { top: string; bottom: string } | null; title: string; sub: string; action: string; primary: boolean; onAct: () => void; data?: string }) {
  return (
    <li className="rv-row" data-review={data}>
      <span className="rv-lead" aria-hidden={!lead}>
        {lead && (
          <>
            <strong>{lead.top}</strong>
            <small>{lead.bottom}</small>
          </>
        )}
      </span>
      <span className="rv-what">
        <strong>{title}</strong>
        {sub && <small className="v3-sub">{sub}</small>}
      </span>
      <button type="button" className={primary ? 'primary' : 'pane-btn'} onClick={onAct}>
        {action}
      </button>
    </li>
  );
}

export function ReviewsScreen({ view }: { view: View }) {
  if (view.page === 'handins' && typeof view.course === 'string' && (typeof view.brief === 'number' || typeof view.brief === 'string'))
    return <HandinsPage key={`${view.course}/${String(view.brief)}`} slug={view.course} brief={Number(view.brief)} />;
  return <ReviewsQueue />;
}

function ReviewsQueue() {
  const courses = useStudio((s) => s.courses);
  const inbox = useStudio((s) => s.inbox);
  const lib = useStudio((s) => s.lib);
  const libOff = useStudio((s) => s.libOff);
  const taught = useMemo(() => taughtForReview(courses), [courses]);
  const tick = useEventTick(['kelm-held', 'kelm-inbox']);
  const [briefs, setBriefs] = useState<ReviewBrief[] | null>(null);
  useEffect(() => {
    let alive = true;
    reviewsFor(taught).then((b) => alive && setBriefs(b), () => alive && setBriefs([]));
    return () => {
      alive = false;
    };
  }, [taught, tick]);
  const queued = useMemo(() => (briefs ?? []).filter(waits), [briefs]);
  const [said, setSaid] = useState('');
  const returnAll = useCallback(async (b: ReviewBrief) => {
    setSaid(await returnAllFromPage(b.course, Number(b.brief.id), b.brief.title, b.handins, b.held, 'feedback').catch(failText));
  }, []);
  const bar = useMemo<ScreenContext>(
    () => ({
      actions: queued.flatMap((b) => [
        { cmd: `handins-${b.course}-${String(b.brief.id)}`, label: translate('teach4.handinsOf', { title: translateTitle(b.brief.title) }), sub: b.courseTitle, run: () => go(handinsView(b.course, Number(b.brief.id))) },
        ...(b.held.some((h) => h.kind === 'feedback' && h.body.trim() !== '')
          ? [{ cmd: `return-${b.course}-${String(b.brief.id)}`, label: translate('teach4.returnAllFb'), sub: translateTitle(b.brief.title), run: () => void returnAll(b) }]
          : []),
      ]),
    }),
    [queued, returnAll],
  );
  useBarContext(bar);

  const now = new Date();
  const locale = currentLocale();
  const extra = taught
    .map((c) => ({ c, w: waitingOf(pulse.waiting(c.slug)) }))
    .flatMap(({ c, w }) => [
      ...(w.proof > 0 ? [{ key: `pom-${c.slug}`, title: translate('pom.teach'), sub: `${translateCount('t3.pomBriefs', w.proof, { n: w.proof })} · ${c.title}`, action: translate('teach4.read'), run: () => go(classView(c.slug, 'proof')) }] : []),
      ...(w.walk > 0 ? [{ key: `walk-${c.slug}`, title: translate('t3.pinups'), sub: `${translateCount('walk.count', w.walk, { n: w.walk })} · ${c.title}`, action: translate('teach4.markUp'), run: () => go(classView(c.slug, 'live')) }] : []),
    ]);
  const juries = juriesOf(inbox);
  const reviewer = !libOff && rec(lib).reviewer === true;
  const examiner = useExaminer();
  return (
    <section className="rv-screen" data-screen="reviews">
      <header>
        <h1>{translate('teach4.waiting')}</h1>
        <p className="v3-sub">{translate('teach4.byDue')}</p>
      </header>
      {briefs === null ? (
        <Loading />
      ) : queued.length + extra.length === 0 ? (
        <EmptyLine>{translate('pl.handinsNone')}</EmptyLine>
      ) : (
        <ul className="rv-rows">
          {queued.map((b, i) => (
            <Row
              key={`${b.course}/${String(b.brief.id)}`}
              data={`${b.course}/${String(b.brief.id)}`}
              lead={dueLead(b.due, now, locale)}
              title={translate('teach4.handinsOf', { title: translateTitle(b.brief.title) })}
              sub={queueSub(b)}
              action={translate('teach4.read')}
              primary={i === 0}
              onAct={() => go(handinsView(b.course, Number(b.brief.id)))}
            />
          ))}
          {extra.map((x, i) => (
            <Row key={x.key} title={x.title} sub={x.sub} action={x.action} primary={queued.length === 0 && i === 0} onAct={x.run} />
          ))}
        </ul>
      )}
      {said && <p className="v3-said" role="status">{said}</p>}
      <h2>{translate('t3.juries')}</h2>
      {juries.length + taught.length === 0 && !examiner ? (
        <EmptyLine>{translate('t3.juriesNone')}</EmptyLine>
      ) : (
        <ul className="rv-rows">
          {juries.map((j) => (
            <Row key={`${j.course}/${String(j.id)}`} title={translateTitle(j.title)} sub={j.courseTitle} action={translate('wire.open')} primary={false} onAct={() => go({ kind: 'wire', slug: j.course, thing: j.id })} />
          ))}
          {examiner && <Row key="defences" title={translate('pot.defences')} sub={translate('pot.talksSub')} action={translate('wire.open')} primary={false} onAct={() => go({ kind: 'defences' })} />}
          {taught.map((c) => (
            <Row key={`crit-${c.slug}`} title={translate('t3.critOf', { course: c.title })} sub="" action={translate('wire.open')} primary={false} onAct={() => go(classView(c.slug, 'live'))} />
          ))}
        </ul>
      )}
      <h2>{translate(examiner ? 'pot.goodExaminer' : 't3.around')}</h2>
      <ul className="rv-rows">
        {examiner && <Row title={translate('pot.tab.ready')} sub={translate('cal.sub')} action={translate('wire.open')} primary={false} onAct={() => go({ kind: 'defences', tab: 'ready' })} />}
        {examiner && <Row title={translate('pot.tab.hosts')} sub={translate('poh.sub')} action={translate('wire.open')} primary={false} onAct={() => go({ kind: 'defences', tab: 'hosts' })} />}
        {reviewer && <Row title={translate('t3.libReview')} sub={translate('lrev.sub')} action={translate('wire.open')} primary={false} onAct={() => go({ kind: 'library', queue: true })} />}
        <Row title={translate('cs.mine')} sub={translate('t3.consentAsks')} action={translate('wire.open')} primary={false} onAct={() => go({ kind: 'you', page: 'consents' })} />
        {taught[0] && <Row title={translate('t3.writeBrief')} sub={taught[0].title} action={translate('wire.open')} primary={false} onAct={() => go({ kind: 'wire', slug: taught[0]!.slug })} />}
      </ul>
    </section>
  );
}

/** Whether the person is in the examiner pool; the pool is read with the talks' own module when this screen shows. */
function useExaminer(): boolean {
  const [examiner, setExaminer] = useState(false);
  useEffect(() => {
    let alive = true;
    void loadPart('ProofTalksModule').then((m) => m.loadPool()).then((p) => alive && setExaminer(p.inPool), () => { /* without the pool's answer the page offers no examiner's part */ });
    return () => void (alive = false);
  }, []);
  return examiner;
}

function HandinsPage({ slug, brief }: { slug: string; brief: number }) {
  const courseTitle = useStudio((s) => str(rec(s.courseNames)[slug]) || slug);
  const tick = useEventTick(['kelm-held'], (e) => {
    const d = rec((e as CustomEvent).detail);
    return d.slug === undefined || d.slug === slug;
  });
  const [b, setB] = useState<ReviewBrief | null>(null);
  const [error, setError] = useState('');
  const [said, setSaid] = useState('');
  const [open, setOpen] = useState<number | null>(null);
  useEffect(() => {
    let alive = true;
    loadThing(slug, brief).then(
      (t) => alive && (t ? (setB(reviewBrief(slug, courseTitle, t)), setError('')) : setError(translate('api.e.notFound'))),
      (e) => alive && setError(failText(e)),
    );
    return () => {
      alive = false;
    };
  }, [slug, brief, courseTitle, tick]);
  if (error) return <ErrorLine className="v3-said is-err look-error">{error}</ErrorLine>;
  if (!b) return <Loading />;
  const rows = handinRows(b);
  const anyKept = rows.some((r) => r.state === 'kept');
  const returnAll = async () => setSaid(await returnAllFromPage(slug, brief, b.brief.title, b.handins, b.held, 'feedback').catch(failText));
  const takeBack = async (id: number) => {
    try {
      await unholdText(slug, id, 'feedback');
      window.dispatchEvent(new CustomEvent('kelm-held', { detail: { slug, handin: id } }));
      setSaid(translate('teach4.r.takenBack'));
    } catch (e) {
      setError(failText(e));
    }
  };
  const shown = rows.find((r) => r.id === open);
  return (
    <section className={`rv-handins${shown ? ' has-panel' : ''}`} data-screen="handins" data-brief={String(brief)}>
      <div className="rv-list">
        <button type="button" className="page-back" onClick={() => go({ kind: 'place', id: 't-reviews' })}>
          {translate('pl.reviews')}
        </button>
        <h1>{translate('teach4.handinsOf', { title: translateTitle(b.brief.title) })}</h1>
        <p className="v3-sub">{b.courseTitle}</p>
        {namesHidden(b) ? (
          <div className="v3-note">
            <strong>{translate('teach4.namesHiddenTitle')}</strong> {translate('teach4.namesHiddenText')}
          </div>
        ) : (
          b.blind && <p className="v3-note">{translate('fp.namesShown')}</p>
        )}
        <p className="v3-note">{translate('teach4.keptRule')}</p>
        {rows.length === 0 && <EmptyLine>{translate('pl.handinsNone')}</EmptyLine>}
        <ul className="rv-rows">
          {rows.map((r) => {
            const menu: MenuItem[] = [
              { label: translate('teach4.openAssess'), action: () => go({ kind: 'wire', slug, thing: r.id }) },
              {
                label: translate(r.held !== null ? 'teach4.changeFb' : 'teach4.giveFeedback'),
                action: () => {
                  setOpen(r.id);
                  studioBar.ops.write({ to: 'feedback', ...(r.held !== null ? { text: r.held } : {}) });
                },
              },
              ...(r.held !== null ? [{ label: translate('teach4.takeBack'), action: () => void takeBack(r.id) }] : []),
            ];
            return (
              <li key={r.id} className={`rv-row${open === r.id ? ' is-on' : ''}`} data-handin={r.id}>
                <span className="rv-lead">
                  <strong>{r.letter}</strong>
                </span>
                <button type="button" className="rv-what" data-handin-open={r.id} onClick={() => setOpen(r.id)}>
                  <strong>{translateTitle(r.title)}</strong>
                  {r.state !== 'none' && <span className="chip" data-fb={r.state}>{translate(r.state === 'kept' ? 'teach4.fbWaitsChip' : 'teach4.fbReturnedChip')}</span>}
                  {r.sub && <small className="v3-sub">{r.sub}</small>}
                </button>
                <MoreMenu label={translate('teach4.rowMenu')} title={translateTitle(r.title)} items={menu} />
              </li>
            );
          })}
        </ul>
        <div className="v3-btns">
          <button type="button" className="primary" data-act="return-all" disabled={!anyKept} onClick={() => void returnAll()}>
            {translate('teach4.returnAll')}
          </button>
          <span className="v3-sub">{translate(anyKept ? 'teach4.someWait' : 'teach4.noneWaits')}</span>
        </div>
        <p className="v3-sub">{translate('teach4.nothingRanked')}</p>
        {said && (
          <p className="v3-said" role="status">
            {said}
          </p>
        )}
      </div>
      {shown && <HandinPanel slug={slug} brief={brief} thing={shown.id} title={translateTitle(shown.title)} close={() => setOpen(null)} />}
    </section>
  );
}


/**
 * The open hand-in beside the list, in the panel frame: its controls (wider, a window of its own, close), its width,
 * the notice while it is in its own window, and its own error boundary.
 */
function HandinPanel({ slug, brief, thing, title, close }: { slug: string; brief: number; thing: number; title: string; close: () => void }) {
  useLayoutEffect(() => {
    const slot = panels.enter('handin', slug, true);
    return () => panels.leave(slot);
  }, [slug]);
  return (
    <PanelFrame
      kind="handin"
      scope={slug}
      title={title}
      className="rv-panel"
      own={() => windowRequests.handin({ slug, thing, review: brief, title })}
      act={(a) => (a.t === 'close' ? (close(), true) : false)}
    >
      <ThingPage key={thing} slug={slug} id={thing} embedded />
    </PanelFrame>
  );
}

/** A hand-in carried out of the Reviews screen into a panel window of its own. */
export function HandinWindow({ q }: OwnScreenProps) {
  const slug = q('slug');
  const thing = Number(q('thing'));
  if (!slug || !Number.isFinite(thing) || thing <= 0) return null;
  return (
    <section className="rv-window">
      <ThingPage slug={slug} id={thing} embedded />
    </section>
  );
}

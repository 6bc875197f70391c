// The page of one wire thing: header and meta line, its text, files to download, what hangs on it, the held
// feedback or jury notes of a hand-in, and the actions the server allows the person.
import { Suspense, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { apiPath, outboxItems, takeFromOutbox, watchOutbox } from '../../frame/outbox';
import { confirmDialog, Loading, navStore, ErrorLine } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { useLanguage } from '../../frame/useLanguage';
import { translateEventText, translateTitle } from '../../frame/wire/translate';
import { MakeForm } from './MakeThing';
import { AssessSection, HandinForm, NotePanel, ReplyBox } from './ThingParts';
import { HandinConsentSection } from './ConsentAsk';
import { formOf, wirePath } from './make';
import { studioBar, useBarContext } from '../../frame/bar';
import { heldContext, returnAllFromPage } from './heldBar';
import { bodyExtras, ownerLine, downloadFile, heldTexts, waitingReplies, list, loadThing, NOTE_ACTIONS, paragraphs, rec, sizeText, str, thingPath, unholdText, type HeldKind, type Thing } from '../../frame/wire/thing';
import { lazyPart } from '../../frame/parts';

// A brief's page in its course has a Decisions tab beside the brief, from the companion, loaded when first shown.
const BriefTabs = lazyPart('BriefTabs');

const SIMPLE = ['close', 'accept', 'ready', 'approve', 'withdraw', 'collected'];
const ASKS: Record<string, [label: string, ask: string, done: string]> = {
  publish: ['wire.a.publish', 'wire.publishAsk', 'wire.done'],
  send: ['wire.a.send', 'wire.sendAsk', 'wire.done'],
  trash: ['wire.trash', 'wire.trashAsk', 'wire.done'],
  'take-down': ['ft14.takeDown', 'ft14.takeDownAsk', 'ft14.takenDownDone'],
  'take-back': ['fp15.msg.back', 'fp15.msg.backAsk', 'fp15.msg.backDone'],
};
const PRIMARY = new Set(['publish', 'send', 'ready', 'approve', 'accept']);
const inboxChanged = () => window.dispatchEvent(new Event('kelm-inbox'));
/** A brief's hand-ins list on the teaching side, where feedback is written and returned. */
const openHandins = (slug: string, brief: number) =>
  window.dispatchEvent(new CustomEvent('kelm-teach-at', { detail: { screen: 't-reviews', page: 'handins', course: slug, brief } }));

function HeldSection({ slug, thing, onChange }: { slug: string; thing: Thing; onChange: () => void }) {
  const kind: HeldKind = thing.can.includes('feedback') ? 'feedback' : 'jurynote';
  const held = heldTexts(thing.held).find((h) => h.kind === kind) ?? null;
  const [error, setError] = useState('');
  const [said, setSaid] = useState('');
  // The text is written in the studio bar, addressed to the hand-in's maker; sending it there holds it.
  const heldNow = useRef(held);
  heldNow.current = held;
  const handin = Number(thing.id);
  // While a blind brief hides names, the bar names the hand-in's number instead of its maker.
  const maker = thing.raw.masked === true ? '' : thing.owner;
  const bar = useMemo(() => heldContext(slug, handin, kind, maker, () => heldNow.current), [slug, handin, kind, maker]);
  useBarContext(bar);
  const write = (text?: string) => studioBar.ops.write({ to: kind, ...(text !== undefined ? { text } : {}) });
  const takeBack = async () => {
    setError('');
    try {
      await unholdText(slug, Number(thing.id), kind);
      window.dispatchEvent(new CustomEvent('kelm-held', { detail: { slug, handin: thing.id } }));
      setSaid(translate('teach4.r.takenBack'));
      onChange();
    } catch (e) {
      setError(errorText(e, { signedOut: 'ask.signedOut' }));
    }
  };
  // Jury notes go out for the whole brief at once: its hand-ins with held notes, through the outbox.
  const sendJury = async () => {
    setError('');
    try {
      const parent = thing.parentThing;
      const brief = parent ? await loadThing(slug, parent.id as number) : null;
      if (!brief) return;
      const text = await returnAllFromPage(slug, Number(brief.id), brief.title, brief.children.filter((c) => c.kind === 'handin'), heldTexts(brief.held), kind);
      if (text) setSaid(text);
    } catch (e) {
      setError(errorText(e, { signedOut: 'ask.signedOut' }));
    }
  };
  return (
    <section className="wire-held" data-held={held ? 'kept' : 'none'}>
      {held ? (
        <>
          <h3>{translate(kind === 'feedback' ? 'teach4.yourFeedback' : 'teach4.yourJuryNotes')}</h3>
          <p className="wire-held-text">{held.body}</p>
          <p className="v3-note">{translate('teach4.waitsReturn')}</p>
          <button type="button" className="pane-btn" data-wire-act="change-held" onClick={() => write(held.body)}>
            {translate('teach4.changeIt')}
          </button>
          <button type="button" className="pane-btn" data-wire-act="take-back-held" onClick={() => void takeBack()}>
            {translate('teach4.takeBack')}
          </button>
          {kind === 'jurynote' && (
            <button type="button" className="pane-btn" onClick={() => void sendJury()}>
              {translate('teach4.sendJury')}…
            </button>
          )}
        </>
      ) : (
        <>
          <p>{translate(kind === 'feedback' ? 'teach4.fbNone' : 'teach4.jnNone')}</p>
          <button type="button" className="primary" data-wire-act="write-held" onClick={() => write()}>
            {translate(kind === 'feedback' ? 'teach4.giveFeedback' : 'teach4.writeJury')}
          </button>
        </>
      )}
      {kind === 'feedback' && (
        <p className="v3-note">
          {translate('teach4.waitsRule')}{' '}
          {thing.parentThing && (
            <button type="button" className="page-link" data-wire-act="reviews" onClick={() => openHandins(slug, Number(thing.parentThing!.id))}>
              {translate('teach4.reviewsLink')}
            </button>
          )}
        </p>
      )}
      {said && <p className="v3-said" role="status">{said}</p>}
      {error && <ErrorLine className="v3-said is-err look-error">{error}</ErrorLine>}
    </section>
  );
}

/** Replies to this thing that have not left yet: leaving, sending or failed, and taken back while not sending. */
function WaitingReplies({ slug, id }: { slug: string; id: number | string }) {
  const [items, setItems] = useState(() => waitingReplies(outboxItems(), slug, id));
  useEffect(() => watchOutbox(() => setItems(waitingReplies(outboxItems(), slug, id))), [slug, id]);
  if (!items.length) return null;
  return (
    <ul className="wire-children" data-waiting-replies>
      {items.map((r) => (
        <li key={r.id}>
          <strong>{translate('wire.yourReply')}</strong> {r.text}{' '}
          <span className="v3-sub">{r.state === 'sending' ? translate('sbar.out.sending') : r.state === 'error' ? translate('sbar.out.error', { e: r.error }) : translate('inbox5.leaving')}</span>{' '}
          {r.state !== 'sending' && (
            <button type="button" className="pane-btn" onClick={() => void takeFromOutbox(r.id)}>
              {translate('sbar.out.takeBack')}
            </button>
          )}
        </li>
      ))}
    </ul>
  );
}

/** The view that shows a brief to a student: its album, which stands in for the brief's own page. */
export const albumOf = (slug: string, id: number | string) => ({ kind: 'album' as const, slug, thing: String(id) });

export function ThingPage({ slug, id, embedded, from, asked }: { slug: string; id: number | string; embedded?: boolean; from?: string; asked?: boolean }) {
  const [thing, setThing] = useState<Thing | null>(null);
  const [loadError, setLoadError] = useState('');
  const [error, setError] = useState('');
  const [done, setDone] = useState('');
  const [busy, setBusy] = useState('');
  const [saved, setSaved] = useState('');
  const [noting, setNoting] = useState('');
  const [editing, setEditing] = useState<Record<string, unknown> | null>(null);
  const langKey = useLanguage();

  const load = useCallback(() => {
    loadThing(slug, id).then(
      (t) => (t ? setThing(t) : setLoadError(translate('api.e.notFound'))),
      (e) => setLoadError(errorText(e, { signedOut: 'ask.signedOut' })),
    );
  }, [slug, id]);
  useEffect(() => {
    setThing(null);
    setLoadError('');
    load();
    api(apiPath('inbox', 'seen'), { method: 'POST', body: { thing: id } }).then(inboxChanged, () => { /* the thing stays unseen in the inbox and is marked the next time it is opened */ });
  }, [load, id, langKey]);
  useEffect(() => {
    const onSent = (e: Event) => {
      const d = rec((e as CustomEvent).detail);
      if (d.course === slug && String(d.thing) === String(id)) load();
    };
    const onHeld = (e: Event) => {
      const d = rec((e as CustomEvent).detail);
      // A change to this hand-in, or to its whole brief (all returned), shows here.
      if (d.slug === slug && (d.handin === undefined || String(d.handin) === String(id))) load();
    };
    window.addEventListener('kelm-bar-sent', onSent);
    window.addEventListener('kelm-held', onHeld);
    return () => {
      window.removeEventListener('kelm-bar-sent', onSent);
      window.removeEventListener('kelm-held', onHeld);
    };
  }, [load, slug, id]);

  // A student who opens a brief is taken to its album, unless the brief's own page was asked for. Only the thing of
  // this page counts: while the page moves on from a brief (to the hand-in made on it) the brief is still loaded.
  const toAlbum =
    !!thing && String(thing.id) === String(id) && !embedded && !asked && thing.kind === 'brief' && thing.role === 'student' && thing.state !== 'draft';
  useEffect(() => {
    if (!toAlbum) return;
    // A take asked for on the way (Make's takes) is where the album opens.
    const take = navStore.get().view.take;
    navStore.set({ view: { ...albumOf(slug, id), ...(typeof take === 'string' ? { take } : {}) } });
  }, [toAlbum, slug, id]);

  if (loadError) return <ErrorLine className="v3-said is-err">{loadError}</ErrorLine>;
  if (!thing || toAlbum) return <Loading />;

  const act = async (action: string, body: Record<string, unknown> = {}) => {
    const asked = ASKS[action];
    if (asked && !(await confirmDialog(translate(asked[1])))) return;
    setBusy(action);
    setError('');
    try {
      const answer = await api(thingPath(slug, thing.id, action), { method: 'POST', body });
      inboxChanged();
      setNoting('');
      setDone(translate(asked?.[2] ?? 'wire.done'));
      const next = rec(answer);
      if (next.id === undefined) go({ kind: 'wire', slug });
      else if (String(next.id) === String(thing.id)) load();
      else go({ kind: 'wire', slug, thing: next.id as number });
    } catch (e) {
      setError(errorText(e, { signedOut: 'ask.signedOut' }));
    }
    setBusy('');
  };
  // The draft is changed in the making form, which needs the course wire for a jury's jurors and briefs.
  const edit = async () => {
    setError('');
    try {
      setEditing(rec(await api(wirePath(slug))));
    } catch (e) {
      setError(errorText(e, { signedOut: 'ask.signedOut' }));
    }
  };
  if (editing) {
    return (
      <article className={`wire-thing${embedded ? ' is-embedded' : ''}`} data-thing={String(thing.id)}>
        <button type="button" className="page-back" onClick={() => setEditing(null)}>
          {translateTitle(thing.title)}
        </button>
        <MakeForm
          slug={slug}
          start={formOf(thing)}
          changing={thing.id}
          course={editing}
          onSaved={() => {
            setEditing(null);
            load();
          }}
        />
      </article>
    );
  }
  const download = async (n: number, name: string) => {
    setError('');
    try {
      const path = await downloadFile(slug, thing.id, n, name);
      setSaved(translate('wire.savedAt', { path }));
    } catch (e) {
      setError(errorText(e, { signedOut: 'ask.signedOut' }));
    }
  };

  const parent = thing.parentThing;
  const files = list(thing.data.files);
  const actions = thing.can.filter((c) => SIMPLE.includes(c) || Object.hasOwn(ASKS, c));
  const noteActions = thing.can.filter((c) => Object.hasOwn(NOTE_ACTIONS, c));
  const afterHandin = (answer: unknown) => {
    inboxChanged();
    setDone(translate('wire.handedIn'));
    const next = rec(answer);
    if (next.id !== undefined && String(next.id) !== String(thing.id)) go({ kind: 'wire', slug, thing: next.id as number });
    else load();
  };
  const readsOnly = thing.role === 'student' && (thing.kind === 'feedback' || thing.kind === 'jurynote');
  const versions = list(thing.data.versions).reverse();
  const page = (
    <article className={`wire-thing${embedded ? ' is-embedded' : ''}`} data-thing={String(thing.id)}>
      <p className="v3-sub">
        {parent ? (
          <>
            {translate('r2.wire.on', { kind: thing.kindName })}{' '}
            <button type="button" className="page-link" onClick={() => go({ kind: 'wire', slug, thing: parent.id as number })}>
              {translateTitle(str(parent.title))}
            </button>
          </>
        ) : (
          thing.kindName
        )}
      </p>
      <h1>{translateTitle(thing.title)}</h1>
      {from && <p className="v3-sub">{from}</p>}
      <p className="wire-meta">
        {thing.stateName && <span className="chip">{thing.stateName}</span>} {ownerLine(thing)}
        {thing.by && thing.by !== thing.owner && <> · {thing.by}</>}
        {thing.dueText && <> · {translate('wire.due', { due: thing.dueText })}</>}
        {thing.updated && <> · {thing.updated}</>}
        {thing.kind === 'notice' && thing.data.ai === true && (
          <>
            {' '}
            <span className="chip">{translate('wire.aiBadge')}</span> {translate('wire.aiChecked')}
          </>
        )}
      </p>
      {paragraphs(thing.body).map((p, i) => (
        <p key={i} className="wire-body">
          {p}
        </p>
      ))}
      {bodyExtras(thing).map((line, i) => (
        <p key={`x${i}`} className="v3-sub">
          {line}
        </p>
      ))}
      {thing.kind === 'brief' && embedded && thing.role === 'student' && (
        <button type="button" className="page-link" onClick={() => go(albumOf(slug, thing.id))}>
          {translate('h3.openAlbum')}
        </button>
      )}
      {files.length > 0 && (
        <ul className="wire-files">
          {files.map((f, n) => (
            <li key={n}>
              <span>{str(f.name)}</span> <span className="v3-sub">{typeof f.size === 'number' ? sizeText(f.size) : ''}</span>{' '}
              <button type="button" className="pane-btn" data-wire-download={n} onClick={() => void download(n, str(f.name))}>
                {translate('wire.download')}
              </button>
            </li>
          ))}
        </ul>
      )}
      {saved && (
        <p className="v3-said" role="status" data-wire-saved>
          {saved}
        </p>
      )}
      {thing.children.length > 0 && (
        <ul className="wire-children">
          {thing.children
            .filter((c) => c.kind !== 'assessment')
            .map((c) => (
              <li key={str(c.id)}>
                <span>{c.kind === 'handin' && c.mine === true ? translate('wire.yourHandin') : str(c.kindName)}</span> · {str(c.by)}
                {str(c.stateName) && <> · {str(c.stateName)}</>} {str(c.updated)}
                {(c.kind === 'handin' || c.kind === 'approval') && (
                  <button type="button" className="pane-btn" onClick={() => go({ kind: 'wire', slug, thing: c.id as number })}>
                    {translate('wire.open')}
                  </button>
                )}
              </li>
            ))}
        </ul>
      )}
      {thing.kind === 'handin' && str(thing.data.note) && <p className="wire-body wire-note">{str(thing.data.note)}</p>}
      {versions.length > 0 && (
        <ul className="wire-receipts">
          {versions.map((v, i) => (
            <li key={i} className="v3-sub">
              {translate('wire.receipt', { receipt: str(v.receipt), at: str(v.at), by: str(v.by) })}
            </li>
          ))}
        </ul>
      )}
      {thing.kind === 'brief' && thing.can.includes('handin') && (
        <HandinForm slug={slug} brief={thing} again={str(thing.raw.myHandin) !== ''} as={str(thing.raw.handinAs)} onDone={afterHandin} />
      )}
      {thing.kind === 'handin' && thing.can.includes('assess') && <AssessSection slug={slug} thing={thing} onThing={() => load()} />}
      {thing.kind === 'handin' && (thing.can.includes('feedback') || thing.can.includes('jurynote')) && <HeldSection slug={slug} thing={thing} onChange={load} />}
      {thing.kind === 'handin' && thing.role === 'teacher' && <HandinConsentSection slug={slug} thing={thing} onChange={load} />}
      {thing.events.length > 0 && (
        <ul className="wire-events">
          {thing.events.map((e) => (
            <li key={str(e.id)}>
              {translateEventText(str(e.text), str(e.verb))} <span className="v3-sub">{str(e.at)}</span>
            </li>
          ))}
        </ul>
      )}
      <WaitingReplies slug={slug} id={thing.id} />
      {thing.can.includes('reply') ? <ReplyBox slug={slug} thing={thing} /> : readsOnly && <p className="v3-sub">{translate('r3.wire.noReply')}</p>}
      {noting && <NotePanel action={noting} busy={busy !== ''} onSend={(note) => void act(noting, { note })} onCancel={() => setNoting('')} />}
      {(actions.length > 0 || noteActions.length > 0 || thing.can.includes('edit')) && (
        <div className="v3-btns">
          {thing.can.includes('edit') && (
            <button type="button" className="pane-btn" data-wire-act="edit" disabled={busy !== ''} onClick={() => void edit()}>
              {translate('wire.change')}
            </button>
          )}
          {actions.map((a) => (
            <button key={a} type="button" data-wire-act={a} className={PRIMARY.has(a) && !noting ? 'primary' : 'pane-btn'} disabled={busy !== ''} onClick={() => void act(a)}>
              {busy === a ? translate('wire.working') : translate(ASKS[a]?.[0] ?? `wire.a.${a}`)}
            </button>
          ))}
          {noteActions.map((a) => (
            <button key={a} type="button" className="pane-btn" data-wire-act={a} disabled={busy !== '' || noting === a} onClick={() => setNoting(a)}>
              {translate(NOTE_ACTIONS[a]?.[0] ?? a)}
            </button>
          ))}
        </div>
      )}
      {done && <p className="v3-said" role="status">{done}</p>}
      {error && <ErrorLine className="v3-said is-err">{error}</ErrorLine>}
    </article>
  );
  const brief = Number(thing.id);
  if (embedded || thing.kind !== 'brief' || thing.state === 'draft' || !Number.isInteger(brief)) return page;
  // The page is drawn once, inside the tabs: drawn as the fallback first, its forms would be made anew when the tabs
  // arrive, and a hand-in form would lose the files and the note another screen left for it.
  return (
    <Suspense fallback={<Loading />}>
      <BriefTabs course={slug} brief={brief} title={translateTitle(thing.title)} teacher={thing.role === 'teacher'}>
        {page}
      </BriefTabs>
    </Suspense>
  );
}

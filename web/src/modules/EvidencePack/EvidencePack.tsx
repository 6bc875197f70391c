// The student's evidence pack page of a course: consent, the moments from their own work, the pack with its
// checklist and hand-in, their personal brief, outcomes and certificate, and the pack as the examiner sees it. The
// draft lives in local storage until it is handed in, and stays there so it can be amended and handed in again.
import { Suspense, useCallback, useEffect, useMemo, useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { useDirty } from '../../frame/dirty';
import { Page } from '../../frame/Page';
import { confirmDialog, Loading, Tabs, useStudio, type BackOffer, ErrorLine } from '../../frame/kit3';
import { readMoment } from '../../frame/moments';
import { renderSheetPicture } from '../../frame/sheet';
import { readPins, type Pin } from '../../frame/pins';
import { pinPath } from '../../frame/live';
import { AiLiftPanel, LiftedDecisions, packDecisions, writePackDecisions } from '../Companion';
import { EvidencePackView } from './PackView';

// The talks, check-ins, statements and process signature of the term come with the talks' own code.
const TermPanels = lazyPart('ProofTermPanels');
import { filePicture, packPicture } from './images';
import {
  addMoment,
  AI_LINE_MAX,
  AI_WHAT_MAX,
  canHandIn,
  changeMoment,
  checklist,
  dayOf,
  draftKey,
  failureText,
  fingerprint,
  handInBody,
  LINE_MAX,
  packKeys,
  readDraft,
  readProofState,
  removeMoment,
  TITLE_MAX,
  writeDraft,
  type AiDid,
  type Draft,
  type PackMoment,
  type ProofState,
} from '../../frame/evidence';
import './evidence.css';
import { lazyPart } from '../../frame/parts';
import { caughtList, caughtPicture } from '../../frame/core/caught';
import { deskMoment, deskMoments } from '../../frame/core/deskPictures';
import { easelLoad } from '../../frame/core/easel';

type Api = (path: string, options?: { method?: 'POST'; body?: unknown }) => Promise<unknown>;
type Tab = 'build' | 'term' | 'outcomes' | 'examiner';

export interface EvidencePackProps {
  course: string;
  back?: BackOffer;
  /** Desk snapshots handed over by the opener; read from the core when absent. */
  desk?: { tool: string; at: number; name?: string }[];
  deps?: { api?: Api; storage?: Storage };
}

interface Source {
  key: string;
  kind: PackMoment['kind'];
  title: string;
  date: string;
  line?: string;
  sub?: string;
  preview?: string;
  picture: () => Promise<string | null>;
}

const pinPicture = (call: Api, p: Pin) => async (): Promise<string | null> => {
  const r = (await call(pinPath(p, true)).catch(() => null)) as { mime?: unknown; data?: unknown } | null;
  return r && typeof r.mime === 'string' && typeof r.data === 'string' ? packPicture(`data:${r.mime};base64,${r.data}`) : null;
};

const stamp = (t: number) => `${dayOf(t)} ${new Date(t).toTimeString().slice(0, 5)}`;

/** The draft of a person's pack in a course, kept in local storage at every change. */
function useDraft(storage: Storage, user: string, course: string) {
  const key = draftKey(user, course);
  const [draft, setDraft] = useState<Draft>(() => readDraft(storage.getItem(key)));
  const [notKept, setNotKept] = useState(false);
  useDirty(notKept);
  const put = useCallback(
    (next: Draft) => {
      setDraft(next);
      setNotKept(!writeDraft(storage, key, next));
    },
    [storage, key],
  );
  return { draft, put, notKept };
}

export function EvidencePack(props: EvidencePackProps) {
  const user = useStudio((s) => (s.signedIn ? s.myUser : null));
  if (!user) return <Loading />;
  return <PackPage key={`${user}/${props.course}`} {...props} user={user} />;
}

function PackPage(props: EvidencePackProps & { user: string }) {
  const call: Api = props.deps?.api ?? ((p, o) => api(p, o));
  const base = `/v1/courses/${encodeURIComponent(props.course)}/proof`;
  const [state, setState] = useState<ProofState | null>(null);
  // The server's answer as it came: the term's panels read their own fields of it.
  const [raw, setRaw] = useState<unknown>(null);
  const take = (a: unknown) => {
    setRaw(a);
    setState(readProofState(a));
  };
  const [error, setError] = useState<string | null>(null);
  const [said, setSaid] = useState<string | null>(null);
  const [tab, setTab] = useState<Tab>('build');
  const courseTitle = useStudio((s) => s.courseNames[props.course]) ?? props.course;
  useEffect(() => {
    let live = true;
    call(base).then(
      (a) => live && take(a),
      (e: unknown) => live && setError(failureText(e)),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [base]);
  const post = async (path: string, body: unknown): Promise<boolean> => {
    try {
      take(await call(`${base}/${path}`, { method: 'POST', body }));
      return true;
    } catch (e) {
      setSaid(failureText(e));
      return false;
    }
  };
  const page = (children: React.ReactNode) => (
    <Page title={translate('pom.title', { course: courseTitle })} sub={translate('pom.sub')} back={props.back}>
      <div className="evp">{children}</div>
    </Page>
  );
  if (error) return page(<ErrorLine>{error}</ErrorLine>);
  if (!state) return page(<Loading />);
  if (state.consent !== 'yes') return page(<Consent state={state} post={post} said={said} setSaid={setSaid} />);
  const tabs = [
    { id: 'build' as const, label: translate('pom.tab.build') },
    { id: 'term' as const, label: translate('pom.tab.term') },
    { id: 'outcomes' as const, label: translate('pom.tab.outcomes') },
    { id: 'examiner' as const, label: translate('pom.tab.examiner') },
  ];
  const withdraw = async () => {
    if (!(await confirmDialog(translate('pom.withdrawAsk'), translate('pom.withdraw')))) return;
    if (await post('consent', { answer: 'wd', fp: state.words.fp })) setSaid(translate('pom.saidWd'));
  };
  return page(
    <>
      {state.mine && !state.mine.withdrawn && (
        <p className="evp-receipt" data-evidence="receipt">
          {translate('pom.receipt', { r: state.mine.receipt, at: state.mine.at })} · <code>{fingerprint(state.mine.sha256)}</code> ·{' '}
          {translateCount('pom.versions', state.mine.versions, { n: state.mine.versions })}
        </p>
      )}
      <Tabs label={translate('pom.sub')} tabs={tabs} value={tab} onChange={setTab} />
      {said && <p role="status">{said}</p>}
      {tab === 'build' && <Build {...props} call={call} state={state} post={post} setSaid={setSaid} />}
      {tab === 'term' && <Term state={state} post={post} />}
      {tab === 'term' && (
        <Suspense fallback={<Loading />}>
          <TermPanels course={props.course} state={(raw ?? {}) as never} onState={take} />
        </Suspense>
      )}
      {tab === 'outcomes' && <Outcomes state={state} post={post} />}
      {tab === 'examiner' &&
        (state.mine ? <EvidencePackView course={props.course} pack={state.mine.id} outcomes={state.outcomes} deps={{ api: call }} /> : <p className="set-note">{translate('pom.examinerNone')}</p>)}
      <button type="button" className="link-btn" onClick={() => void withdraw()}>
        {translate('pom.withdraw')}
      </button>
    </>,
  );
}

function Consent({ state, post, said, setSaid }: { state: ProofState; post: (p: string, b: unknown) => Promise<boolean>; said: string | null; setSaid: (s: string) => void }) {
  const answer = async (a: 'yes' | 'no') => {
    if (await post('consent', { answer: a, fp: state.words.fp })) setSaid(translate(a === 'yes' ? 'pom.saidYes' : 'pom.saidNo'));
  };
  return (
    <section className="qovi-box evp-consent" data-evidence="consent">
      <h2>{state.words.title}</h2>
      <p>
        <strong>{state.words.lead}</strong>
      </p>
      {state.words.body.split(/\n\s*\n/).map((p, i) => (
        <p key={i}>{p}</p>
      ))}
      {state.consent === 'no' && <p>{translate('pom.wasNo')}</p>}
      {state.consent === 'withdrawn' && <p>{translate('pom.wasWd')}</p>}
      <button type="button" className="primary" data-evidence="yes" onClick={() => void answer('yes')}>
        {translate('pom.yes')}
      </button>
      {state.consent !== 'no' && (
        <button type="button" className="pane-btn" onClick={() => void answer('no')}>
          {translate('pom.no')}
        </button>
      )}
      {said && <p role="status">{said}</p>}
    </section>
  );
}

function Build(props: EvidencePackProps & { user: string; call: Api; state: ProofState; post: (p: string, b: unknown) => Promise<boolean>; setSaid: (s: string | null) => void }) {
  const { state, call, course, user } = props;
  const storage = props.deps?.storage ?? window.localStorage;
  const { draft, put, notKept } = useDraft(storage, user, course);
  const [to, setTo] = useState(state.outcomes[0]?.id ?? '');
  const [note, setNote] = useState('');
  const [added, setAdded] = useState<string | null>(null);
  const [sources, setSources] = useState<{ caught: Source[]; wall: Source[]; desk: Source[] } | null>(null);
  const [previews, setPreviews] = useState<Record<string, string>>({});
  const [busy, setBusy] = useState(false);
  const [, redraw] = useState(0);
  const outcomeName = (id: string) => state.outcomes.find((o) => o.id === id)?.name ?? id;
  const inPack = useMemo(() => packKeys(draft), [draft]);

  useEffect(() => {
    let live = true;
    const caught = caughtList(user, course).then(
      (l) =>
        (Array.isArray(l) ? l : [])
          .map(readMoment)
          .filter((m): m is NonNullable<typeof m> => !!m && m.origin === 'easel' && !!m.kept?.pack)
          .map(
            (m): Source => ({
              key: `caught-${m.id}`,
              kind: 'easel',
              title: (m.words.trim() || m.place.title).slice(0, TITLE_MAX),
              date: dayOf(m.at),
              line: m.kept?.line ?? '',
              sub: m.kept?.line ? `${m.kept.line} · ${translate('pom.fromQovi')}` : translate('pom.fromQovi'),
              picture: async () => {
                const p = await caughtPicture({ user, room: course, id: m.id }).catch(() => null);
                return p ? packPicture(p) : null;
              },
            }),
          ),
      () => [],
    );
    const wall = call('/v1/pins').then(
      (r) =>
        readPins(r)
          .filter((p) => p.course === course)
          .map((p): Source => ({ key: `wall-${p.id}`, kind: 'wall', title: p.title.slice(0, TITLE_MAX), date: p.at.slice(0, 10), picture: pinPicture(call, p) })),
      () => [],
    );
    const deskList = props.desk ? Promise.resolve(props.desk) : deskMoments(course).then((l) => (Array.isArray(l) ? l : []), () => []);
    const desk = deskList.then((l) =>
      (l as { tool?: unknown; at?: unknown; name?: unknown }[])
        .filter((d) => typeof d?.tool === 'string' && typeof d.at === 'number')
        .map((d) => ({ tool: d.tool as string, at: d.at as number, name: typeof d.name === 'string' ? d.name : (d.tool as string) }))
        .sort((a, b) => b.at - a.at)
        .slice(0, 40)
        .map(
          (d): Source => ({
            key: `desk-${d.tool}-${d.at}`,
            kind: 'desk',
            title: `${d.name} · ${stamp(d.at)}`.slice(0, TITLE_MAX),
            date: dayOf(d.at),
            picture: async () => {
              const p = await deskMoment(course, d.tool, d.at).catch(() => null);
              return p ? packPicture(p) : null;
            },
          }),
        ),
    );
    void Promise.all([caught, wall, desk]).then(async ([c, w, d]) => {
      if (!live) return;
      setSources({ caught: c, wall: w, desk: d });
      // The first 24 desk snapshots get a preview, one after another.
      for (const s of d.slice(0, 24)) {
        const p = await s.picture();
        if (!live) return;
        if (p) setPreviews((x) => ({ ...x, [s.key]: p }));
      }
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [user, course]);

  const add = (m: PackMoment) => {
    if (!to) return;
    put(addMoment(draft, to, m));
    setAdded(translate('pom.added', { outcome: outcomeName(to) }));
  };
  const addSource = async (s: Source) => {
    setBusy(true);
    try {
      const image = previews[s.key] ?? (await s.picture());
      add({ key: s.key, kind: s.kind, title: s.title, date: s.date, line: (s.line ?? '').slice(0, LINE_MAX), dead: false, ...(image ? { image } : {}) });
    } finally {
      setBusy(false);
    }
  };
  const addEasel = async () => {
    setBusy(true);
    try {
      const text = await easelLoad(user, course).catch(() => null);
      const pic = text ? await renderSheetPicture(text).catch(() => null) : null;
      const image = pic ? await packPicture(pic) : null;
      if (!image) return setAdded(translate('pom.noEasel'));
      const now = Date.now();
      add({ key: `easel-${now}`, kind: 'easel', title: translate('pom.easelTitle', { date: dayOf(now) }), date: dayOf(now), line: '', dead: false, image });
    } finally {
      setBusy(false);
    }
  };
  const addPhoto = async (file: File | undefined) => {
    if (!file) return;
    setBusy(true);
    try {
      const image = await filePicture(file);
      if (!image) return setAdded(translate('pom.badPhoto'));
      const now = Date.now();
      add({ key: `photo-${now}`, kind: 'photo', title: file.name.replace(/\.[^.]*$/, '').slice(0, TITLE_MAX), date: dayOf(now), line: '', dead: false, image });
    } finally {
      setBusy(false);
    }
  };
  const addNote = () => {
    const now = Date.now();
    add({ key: `note-${now}`, kind: 'note', title: note.trim().slice(0, TITLE_MAX), date: dayOf(now), line: '', dead: false });
    setNote('');
  };
  const handIn = async () => {
    setBusy(true);
    try {
      const body = handInBody(state, { ...draft, decisions: packDecisions(storage, user, course) });
      if (await props.post('pack', body)) props.setSaid(translate('pom.handedIn'));
    } finally {
      setBusy(false);
    }
  };
  const sourceRow = (s: Source) => (
    <li key={s.key} className="evp-source" data-source={s.key}>
      {previews[s.key] && <img src={previews[s.key]} alt="" />}
      <span>
        {s.title}
        {s.sub && <span className="set-note"> · {s.sub}</span>}
      </span>
      {inPack.has(s.key) ? (
        <span className="set-note">{translate('pom.inPack')}</span>
      ) : (
        <button type="button" className="pane-btn" disabled={busy} onClick={() => void addSource(s)}>
          {translate('pom.add')}
        </button>
      )}
    </li>
  );
  const items = checklist(state, draft);
  const ready = canHandIn(state, draft);
  const decisions = packDecisions(storage, user, course);
  const photos = Object.values(draft.pack).some((ms) => ms.some((m) => m.kind === 'photo'));
  return (
    <div className="evp-columns">
      <section className="evp-sources" aria-label={translate('pom.mine')}>
        <h2>{translate('pom.mine')}</h2>
        <p className="set-note">{translate('pom.mineSub')}</p>
        <label>
          {translate('pom.addTo')}{' '}
          <select value={to} onChange={(e) => setTo(e.target.value)}>
            {state.outcomes.map((o) => (
              <option key={o.id} value={o.id}>
                {o.name}
              </option>
            ))}
          </select>
        </label>
        <div className="evp-adds">
          <button type="button" className="pane-btn" disabled={busy} onClick={() => void addEasel()}>
            {translate('pom.easelNow')}
          </button>
          <label className="pane-btn">
            {translate('pom.photo')}
            <input type="file" accept="image/jpeg,image/png,image/webp" hidden onChange={(e) => void addPhoto(e.target.files?.[0])} />
          </label>
        </div>
        <div className="evp-note">
          <input aria-label={translate('pom.noteLabel')} placeholder={translate('pom.noteLabel')} maxLength={TITLE_MAX} value={note} onChange={(e) => setNote(e.target.value)} data-evidence="note" />
          <button type="button" className="pane-btn" disabled={note.trim().length < 3} onClick={addNote} data-evidence="add-note">
            {translate('pom.addIt')}
          </button>
        </div>
        {added && <p role="status">{added}</p>}
        {!sources ? (
          <Loading />
        ) : (
          <>
            <h3>{translate('pom.caught')}</h3>
            <ul>{sources.caught.map(sourceRow)}</ul>
            <h3>{translate('pom.wall')}</h3>
            <ul>{sources.wall.map(sourceRow)}</ul>
            <h3>{translate('pom.desk')}</h3>
            {sources.desk.length === 0 ? <p className="set-note">{translate('pom.noDesk')}</p> : <ul>{sources.desk.map(sourceRow)}</ul>}
          </>
        )}
      </section>
      <section className="evp-pack" aria-label={translate('pom.pack')}>
        <h2>{translate('pom.pack')}</h2>
        {notKept && <ErrorLine>{translate('pom.notKept')}</ErrorLine>}
        {state.outcomes.map((o) => {
          const ms = draft.pack[o.id] ?? [];
          return (
            <div key={o.id} className="qovi-box evp-outcome" data-outcome={o.id}>
              <h3>
                {o.name} <span className="set-note">{translate('pom.count', { n: ms.length, min: state.min, max: state.max })}</span>
              </h3>
              <p className="set-note">{o.what}</p>
              {ms.map((m) => (
                <article key={m.key} className="evp-moment" data-moment={m.key}>
                  {m.image && <img src={m.image} alt="" />}
                  <div>
                    <input aria-label={translate('pom.momentTitle')} maxLength={TITLE_MAX} value={m.title} onChange={(e) => put(changeMoment(draft, o.id, m.key, { title: e.target.value }))} />
                    <p className="set-note">
                      {translate(`pom.kind.${m.kind}`)} · {m.date}
                    </p>
                    <label className="trail-field">
                      <span>{translate('pom.lineFor', { what: o.name })}</span>
                      <textarea rows={2} maxLength={LINE_MAX} value={m.line} data-evidence="line" onChange={(e) => put(changeMoment(draft, o.id, m.key, { line: e.target.value }))} />
                    </label>
                    <label className="trail-check">
                      <input type="checkbox" role="switch" checked={m.dead} onChange={(e) => put(changeMoment(draft, o.id, m.key, { dead: e.target.checked }))} /> {translate('pom.dead')}
                    </label>
                    <button type="button" className="link-btn" onClick={() => put(removeMoment(draft, o.id, m.key))}>
                      {translate('pom.remove')}
                    </button>
                  </div>
                </article>
              ))}
            </div>
          );
        })}
        <div className="qovi-box">
          <h3>{translate('pom.decisions')}</h3>
          {decisions.length === 0 ? (
            <p className="set-note">{translate('pom.noDecisions')}</p>
          ) : (
            <>
              <LiftedDecisions copies={decisions} />
              <button type="button" className="pane-btn" onClick={() => writePackDecisions(storage, user, course, []) && redraw((x) => x + 1)}>
                {translate('pom.takeBack')}
              </button>
            </>
          )}
        </div>
        <AiHelp draft={draft} put={put} />
        <AiLiftPanel course={course} lifted={(draft.aimap as unknown as Parameters<typeof AiLiftPanel>[0]['lifted']) ?? null} open={state.open} put={(m) => put({ ...draft, aimap: (m ?? undefined) as unknown as Draft['aimap'] })} />
        {state.witnessesOn && (
          <div className="qovi-box">
            <h3>{translate('pom.statements')}</h3>
            {state.witnesses
              .filter((w) => w.state === 'given')
              .map((w) => (
                <label key={w.id} className="trail-check">
                  <input type="checkbox" role="switch" checked={draft.witnesses.includes(w.id)} onChange={(e) => put({ ...draft, witnesses: e.target.checked ? [...draft.witnesses, w.id] : draft.witnesses.filter((x) => x !== w.id) })} />{' '}
                  {translate('pom.putStatement', { name: w.name })}
                </label>
              ))}
          </div>
        )}
        <div className="qovi-box evp-check" data-evidence="checklist">
          <h3>{translate('pom.check')}</h3>
          <ul>
            {items.map((i) => (
              <li key={i.id} data-check={i.id} data-met={i.met ? 'yes' : 'no'}>
                {translate(`pom.check.${i.id}`, { min: state.min, max: state.max })}
                {!i.met && <span className="evp-todo"> · {translate('pom.todo')}</span>}
              </li>
            ))}
          </ul>
          {photos && (
            <label className="trail-check">
              <input type="checkbox" role="switch" checked={draft.photosAgreed} onChange={(e) => put({ ...draft, photosAgreed: e.target.checked })} /> {translate('pom.check.photos')}
            </label>
          )}
          <button type="button" className="primary" data-evidence="hand-in" disabled={!ready || busy} onClick={() => void handIn()}>
            {translate(state.mine ? 'pom.handInAgain' : 'pom.handIn')}
          </button>
          <p className="set-note">{translate(!state.open ? 'pom.closed' : ready ? 'pom.ready' : 'pom.notReady')}</p>
          {state.due && <p className="set-note">{translate('pom.due', { date: state.due })}</p>}
        </div>
      </section>
    </div>
  );
}

function AiHelp({ draft, put }: { draft: Draft; put: (d: Draft) => void }) {
  const set = (i: number, change: Partial<Draft['ai'][number]>) => put({ ...draft, ai: draft.ai.map((e, j) => (j === i ? { ...e, ...change } : e)) });
  return (
    <div className="qovi-box">
      <h3>{translate('pom.ai')}</h3>
      <p className="set-note">{translate('pom.aiSub')}</p>
      <label className="trail-check">
        <input type="checkbox" role="switch" checked={draft.aiIncluded} onChange={(e) => put({ ...draft, aiIncluded: e.target.checked })} /> {translate('pom.aiInclude')}
      </label>
      {draft.aiIncluded && (
        <>
          {draft.ai.map((e, i) => (
            <div key={i} className="evp-ai">
              <input aria-label={translate('pom.aiWhat')} placeholder={translate('pom.aiWhat')} maxLength={AI_WHAT_MAX} value={e.what} onChange={(x) => set(i, { what: x.target.value })} />
              <select aria-label={translate('pom.aiDid')} value={e.did} onChange={(x) => set(i, { did: x.target.value as AiDid })}>
                {(['took', 'changed', 'rejected'] as const).map((d) => (
                  <option key={d} value={d}>
                    {translate(`pom.ai.${d}`)}
                  </option>
                ))}
              </select>
              <input aria-label={translate('pom.aiLine')} placeholder={translate('pom.aiLine')} maxLength={AI_LINE_MAX} value={e.line} onChange={(x) => set(i, { line: x.target.value })} />
            </div>
          ))}
          <button type="button" className="link-btn" onClick={() => put({ ...draft, ai: [...draft.ai, { what: '', did: 'took', line: '' }] })}>
            {translate('pom.aiAdd')}
          </button>
        </>
      )}
    </div>
  );
}

function Term({ state, post }: { state: ProofState; post: (p: string, b: unknown) => Promise<boolean> }) {
  const b = state.myBrief ?? {};
  const f = state.family ?? null;
  const [place, setPlace] = useState('');
  const [why, setWhy] = useState('');
  const [ai, setAi] = useState(false);
  const [changing, setChanging] = useState(false);
  const s = (v: unknown) => (typeof v === 'string' ? v : '');
  if (!f) return <p className="set-note">{translate('pom.b.none')}</p>;
  if (b.state === 'approved')
    return (
      <section className="qovi-box" data-evidence="brief">
        <h3>{translate('pom.b.mine')}</h3>
        <p>{s(b.text)}</p>
        <p className="set-note">{translate('pom.b.because', { place: s(b.place) })}</p>
        {b.ai === true && <p className="set-note">{translate('pom.b.ai')}</p>}
      </section>
    );
  const waiting = b.state === 'waiting' && !changing;
  return (
    <section className="qovi-box" data-evidence="brief">
      <details>
        <summary>{translate('pom.b.family', { title: s(f.title) })}</summary>
        {[s(f.varies), s(f.everyone), s(f.limits)].filter(Boolean).map((t, i) => (
          <p key={i}>{t}</p>
        ))}
      </details>
      {s(b.note) && <p>{translate('pom.b.asks', { note: s(b.note) })}</p>}
      {waiting ? (
        <>
          <p>{translate('pom.b.waiting', { place: s(b.place) })}</p>
          <button type="button" className="pane-btn" onClick={() => setChanging(true)}>
            {translate('pom.b.change')}
          </button>
        </>
      ) : (
        <form onSubmit={(e) => (e.preventDefault(), void post('place', { place: place.trim(), why: why.trim(), ai }).then((ok) => ok && setChanging(false)))}>
          <label className="trail-field">
            <span>{translate('pom.b.place')}</span>
            <input maxLength={200} value={place} onChange={(e) => setPlace(e.target.value)} />
          </label>
          <label className="trail-field">
            <span>{translate('pom.b.why')}</span>
            <textarea rows={2} maxLength={300} value={why} onChange={(e) => setWhy(e.target.value)} />
          </label>
          <label className="trail-check">
            <input type="checkbox" role="switch" checked={ai} onChange={(e) => setAi(e.target.checked)} /> {translate('pom.b.letAi')}
          </label>
          <button type="submit" className="primary" disabled={place.trim().length < 8}>
            {translate('pom.b.send')}
          </button>
        </form>
      )}
    </section>
  );
}

function Outcomes({ state, post }: { state: ProofState; post: (p: string, b: unknown) => Promise<boolean> }) {
  const s = (v: unknown) => (typeof v === 'string' ? v : '');
  const met = (state.assurance ?? {}) as Record<string, unknown>;
  const cert = state.cert;
  const [copied, setCopied] = useState(false);
  return (
    <section className="qovi-box" data-evidence="outcomes">
      {s(state.a1?.note) && <p>{s(state.a1?.note)}</p>}
      <ul>
        {state.outcomes.map((o) => {
          const m = met[o.id] && typeof met[o.id] === 'object' ? (met[o.id] as Record<string, unknown>) : null;
          return (
            <li key={o.id}>
              {o.name}: {translate(m?.met === true ? 'pom.c.met' : 'pom.c.notYet')}
              {s(m?.level) && ` · ${translate('pom.c.assured', { level: s(m?.level) })}`}
            </li>
          );
        })}
      </ul>
      {cert ? (
        <>
          <p>
            {translate('pom.c.issued', { date: s(cert.issued) })} · {translate(cert.signed === true ? 'pom.c.signed' : 'pom.c.signFollows')}
          </p>
          <label className="trail-check">
            <input type="checkbox" role="switch" checked={cert.show === true} onChange={(e) => void post('show', { show: e.target.checked })} /> {translate('pom.c.show')}
          </label>
          {cert.show === true && s(cert.url) && (
            <p>
              <code>{s(cert.url)}</code>{' '}
              <button type="button" className="link-btn" onClick={() => void navigator.clipboard?.writeText(s(cert.url)).then(() => setCopied(true), () => { /* the address stays on the page to copy by hand */ })}>
                {translate(copied ? 'pom.c.copied' : 'pom.c.copy')}
              </button>
            </p>
          )}
          <p className="set-note">{translate('pom.c.facts')}</p>
        </>
      ) : (
        <p className="set-note">{translate('pom.c.none')}</p>
      )}
    </section>
  );
}

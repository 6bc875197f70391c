// "Growing as a teacher" beside one taught course: reflection prompts kept on the server for the teacher alone, the
// lines lifted from the companion, shared course designs with the built-in illustration, where the NITTT modules are
// done here, and mentor reviews between colleagues. Nothing here scores anyone.
import { lazy, Suspense, useCallback, useEffect, useState } from 'react';
import { api, errorText } from '../../frame/apiCore';
import { currentLanguage, translate } from '../../i18n/lang';
import { LiftedLinesPanel } from './GrowingPanel';
import {
  feedbackReady,
  focusReady,
  listedExemplars,
  mayAskReview,
  noteChanged,
  openReviews,
  PROMPTS,
  readGrowing,
  whyReady,
  type Exemplar,
  type GrowingRecord,
  type Prompt,
  type Review,
} from './growingRecord';
import { loadPart } from '../../frame/parts';
import { ErrorLine } from '../../frame/kit3';

// The why line of the teaching principle a section rests on, while why mode is on; the principles live with course
// preparation, whose code loads only when the page is shown.
const WhyLine = lazy(() =>
  loadPart('CoursePrepModule').then(({ useWhyMode, whyLine }) => ({
    default: function GrowingWhy({ principle }: { principle: string }) {
      const line = whyLine(principle, useWhyMode());
      return line ? (
        <p className="growing-why-line set-note" data-why={principle}>
          {line}
        </p>
      ) : null;
    },
  })),
);

function Why({ principle }: { principle: string }) {
  return (
    <Suspense fallback={null}>
      <WhyLine principle={principle} />
    </Suspense>
  );
}

const words = (e: unknown) => errorText(e);

export function GrowingPage({ slug }: { slug: string }) {
  const [record, setRecord] = useState<GrowingRecord | null>(null);
  const [failed, setFailed] = useState('');
  const [said, setSaid] = useState('');
  const [alert, setAlert] = useState('');

  const load = useCallback(
    () =>
      api('/v1/growing').then(
        (r) => (setRecord(readGrowing(r)), setFailed('')),
        (e) => setFailed(words(e)),
      ),
    [],
  );
  useEffect(() => void load(), [load]);

  /** Every action reloads the record afterwards and says what it did; a failure says why and reloads nothing. */
  const act = async (path: string, body: unknown, done: string): Promise<boolean> => {
    setAlert('');
    try {
      await api(path, { method: 'POST', body });
    } catch (e) {
      setAlert(words(e));
      return false;
    }
    setSaid(translate(done));
    await load();
    return true;
  };

  if (failed) return <ErrorLine>{failed}</ErrorLine>;
  if (!record) return <p role="status">{translate('gro.loading')}</p>;
  const reviews = record.reviews;
  return (
    <div className="growing-page" data-growing={slug}>
      <p className="set-note">{translate('gro.sub')}</p>
      <section className="qovi-box" aria-label={translate('gro.notesTitle')}>
        <h2>{translate('gro.notesTitle')}</h2>
        <Why principle="cycle" />
        {PROMPTS.map((p) => (
          <NoteBox key={p} prompt={p} stored={record.notes[slug]?.[p]} save={(text) => act('/v1/growing/notes', { course: slug, prompt: p, text }, 'gro.noteKept')} />
        ))}
      </section>
      <LiftedLinesPanel />
      <Exemplars slug={slug} record={record} act={act} />
      <section className="qovi-box" aria-label={translate('gro.nittt')}>
        <h2>{translate('gro.nittt')}</h2>
        <table className="growing-nittt">
          <tbody>
            {(['m4', 'm5', 'm6'] as const).map((m) => (
              <tr key={m}>
                <th scope="row">{translate(`gro.${m}`)}</th>
                <td>{translate(`gro.${m}Here`)}</td>
              </tr>
            ))}
          </tbody>
        </table>
        <p className="set-note">{translate('gro.malaviya')}</p>
      </section>
      <section className="qovi-box" aria-label={translate('gro.mTitle', { n: openReviews(reviews) })}>
        <h2>{translate('gro.mTitle', { n: openReviews(reviews) })}</h2>
        <Why principle="peer" />
        <label>
          <input type="checkbox" checked={record.offer} onChange={(e) => void act('/v1/growing/offer', { offer: e.target.checked }, 'gro.mOfferKept')} /> {translate('gro.mOffer')}
        </label>
        {[...reviews.filter((r) => r.you === 'teacher'), ...reviews.filter((r) => r.you === 'mentor')].map((r) => (
          <ReviewCard key={r.id} review={r} act={act} />
        ))}
        {mayAskReview(reviews, slug) && <AskReview slug={slug} mentors={record.mentors} act={act} />}
      </section>
      {alert && <ErrorLine>{alert}</ErrorLine>}
      <p role="status">{said}</p>
    </div>
  );
}

type Act = (path: string, body: unknown, done: string) => Promise<boolean>;

function NoteBox({ prompt, stored, save }: { prompt: Prompt; stored?: { text: string; on: string }; save: (text: string) => Promise<boolean> }) {
  const [text, setText] = useState(stored?.text ?? '');
  const [state, setState] = useState<'' | 'kept' | 'failed'>('');
  const leave = async () => {
    if (!noteChanged(text, stored?.text)) return;
    setState((await save(text.trim())) ? 'kept' : 'failed');
  };
  return (
    <label className="growing-note" data-prompt={prompt}>
      <b>{translate(`gro.q.${prompt}`)}</b>
      <textarea value={text} onChange={(e) => setText(e.target.value)} onBlur={() => void leave()} />
      <small>{state === 'kept' ? translate('gro.noteKept') : state === 'failed' ? translate('gro.noteNotKept') : stored?.on ? translate('gro.noteOn', { on: stored.on }) : ''}</small>
    </label>
  );
}

function DesignView({ e }: { e: Exemplar }) {
  const why = (id: string) => (e.notes[id] ? <small className="growing-why"> · {e.notes[id]}</small> : null);
  return (
    <>
      {e.notes.course && <p>{e.notes.course}</p>}
      <h4>{translate('gro.outcomes')}</h4>
      <ul>
        {e.design.outcomes.map((o) => (
          <li key={o.id}>
            <b>{o.id}</b> {o.text} <small>({o.process})</small>
            {why(o.id)}
          </li>
        ))}
      </ul>
      <h4>{translate('gro.evidence')}</h4>
      <ul>
        {e.design.evidence.map((a) => (
          <li key={a.id}>
            <b>{a.id}</b> {a.title} · {a.kind} · {a.weight}% · {a.outcomes.join(', ')}
            {why(a.id)}
          </li>
        ))}
      </ul>
      <h4>{translate('gro.activities')}</h4>
      <ul>
        {e.design.activities.map((a) => (
          <li key={a.id}>
            <b>{a.id}</b> {a.title} · {a.outcomes.join(', ')}
            {why(a.id)}
          </li>
        ))}
      </ul>
    </>
  );
}

function Exemplars({ slug, record, act }: { slug: string; record: GrowingRecord; act: Act }) {
  const [sharing, setSharing] = useState(false);
  const [why, setWhy] = useState('');
  const own = record.exemplars.find((e) => e.mine && e.slug === slug);
  const lang = currentLanguage();
  return (
    <section className="qovi-box" aria-label={translate('gro.exTitle')}>
      <h2>{translate('gro.exTitle')}</h2>
      <Why principle="community" />
      {own ? (
        <p>
          {translate('gro.exShared')}{' '}
          <button type="button" className="pane-btn" onClick={() => void act(`/v1/courses/${encodeURIComponent(slug)}/exemplar`, { notes: own.notes, lang: own.lang || lang }, 'gro.exSharedAgain')}>
            {translate('gro.exShareLatest')}
          </button>{' '}
          <button type="button" className="link" onClick={() => void act(`/v1/courses/${encodeURIComponent(slug)}/exemplar/withdraw`, {}, 'gro.exWithdrawn')}>
            {translate('gro.exWithdraw')}
          </button>
        </p>
      ) : sharing ? (
        <div className="growing-share">
          <p className="set-note">{translate('gro.exShareNote')}</p>
          <textarea aria-label={translate('gro.exWhy')} value={why} onChange={(e) => setWhy(e.target.value)} />
          <button
            type="button"
            className="primary"
            disabled={!whyReady(why)}
            onClick={() => void act(`/v1/courses/${encodeURIComponent(slug)}/exemplar`, { notes: { course: why.trim() }, lang }, 'gro.exSharedNow').then((ok) => ok && setSharing(false))}
          >
            {translate('gro.exShareIt')}
          </button>
        </div>
      ) : (
        <button type="button" className="pane-btn" onClick={() => setSharing(true)}>
          {translate('gro.exShare')}
        </button>
      )}
      {listedExemplars(record, slug, lang).map((e) => (
        <details key={e.slug} data-exemplar={e.slug}>
          <summary>
            {e.title} · {e.by} · {e.on}
          </summary>
          <DesignView e={e} />
        </details>
      ))}
    </section>
  );
}

function AskReview({ slug, mentors, act }: { slug: string; mentors: GrowingRecord['mentors']; act: Act }) {
  const [mentor, setMentor] = useState('');
  const [focus, setFocus] = useState('');
  const [context, setContext] = useState('');
  if (!mentors.length) return <p className="set-note">{translate('gro.mNone')}</p>;
  const ask = async () => {
    if (await act(`/v1/courses/${encodeURIComponent(slug)}/mentor-request`, { mentor, focus: focus.trim(), context: context.trim() }, 'gro.mAsked')) {
      setFocus('');
      setContext('');
    }
  };
  return (
    <div className="growing-ask">
      <h3>{translate('gro.mAsk')}</h3>
      <select aria-label={translate('gro.mMentor')} value={mentor} onChange={(e) => setMentor(e.target.value)}>
        <option value="">{translate('gro.mChoose')}</option>
        {mentors.map((m) => (
          <option key={m.user} value={m.user}>
            {m.name}
          </option>
        ))}
      </select>
      <textarea aria-label={translate('gro.mFocus')} placeholder={translate('gro.mFocus')} value={focus} onChange={(e) => setFocus(e.target.value)} />
      <textarea aria-label={translate('gro.mContext')} placeholder={translate('gro.mContext')} value={context} onChange={(e) => setContext(e.target.value)} />
      <button type="button" className="primary" disabled={!mentor || !focusReady(focus)} onClick={() => void ask()}>
        {translate('gro.mAskIt')}
      </button>
    </div>
  );
}

function ReviewCard({ review: r, act }: { review: Review; act: Act }) {
  const path = `/v1/mentoring/${encodeURIComponent(r.id)}`;
  const step = (body: Record<string, unknown>, done: string) => act(path, body, done);
  const [fb, setFb] = useState({ works: r.feedback?.works ?? '', questions: r.feedback?.questions ?? '', try: r.feedback?.try ?? '' });
  const [meeting, setMeeting] = useState(r.meeting);
  const [reflection, setReflection] = useState(r.reflection);
  const [look, setLook] = useState<{ outcomes: number; round: number | null; open: number } | null>(null);
  const live = r.state === 'accepted' || r.state === 'given';
  const readLook = () =>
    api<Record<string, unknown>>(path).then(
      (v) => {
        const design = (v?.design ?? {}) as { outcomes?: unknown[] };
        const review = v?.review as { round?: number; open?: unknown[] } | undefined;
        setLook({ outcomes: design.outcomes?.length ?? 0, round: review?.round ?? null, open: review?.open?.length ?? 0 });
      },
      () => setLook({ outcomes: 0, round: null, open: 0 }),
    );
  return (
    <article className="growing-review" data-review={r.id} data-state={r.state}>
      <p>
        <b>{translate(r.you === 'teacher' ? 'gro.mYouAsked' : 'gro.mAskedYou', { name: r.you === 'teacher' ? r.mentor : r.teacher, course: r.course.title })}</b> ·{' '}
        {translate(`gro.st.${r.state}`)}
      </p>
      <p>
        {r.ask.focus}
        {r.ask.context && <small> · {r.ask.context}</small>}
      </p>
      {r.you === 'mentor' && r.state === 'asked' && (
        <p>
          <button type="button" className="primary" onClick={() => void step({ step: 'accept' }, 'gro.mAccepted')}>
            {translate('gro.mAccept')}
          </button>{' '}
          <button type="button" className="pane-btn" onClick={() => void step({ step: 'decline' }, 'gro.mDeclined')}>
            {translate('gro.mDecline')}
          </button>
        </p>
      )}
      {live && (
        <>
          <button type="button" className="link" onClick={() => void readLook()}>
            {translate('gro.mLook')}
          </button>
          {look && (
            <p className="set-note">
              {translate('gro.mDesignNums', { n: look.outcomes })}
              {look.round !== null && ` · ${translate('gro.mReviewState', { round: look.round, open: look.open })}`}
            </p>
          )}
          <label>
            {translate('gro.mMeeting')}
            <textarea value={meeting} onChange={(e) => setMeeting(e.target.value)} />
          </label>
          <button type="button" className="pane-btn" disabled={meeting === r.meeting} onClick={() => void step({ step: 'meeting', meeting }, 'gro.mKept')}>
            {translate('gro.mKeep')}
          </button>
        </>
      )}
      {r.you === 'mentor' && live && (
        <div className="growing-feedback">
          {(['works', 'questions', 'try'] as const).map((k) => (
            <label key={k}>
              {translate(`gro.f.${k}`)}
              <textarea value={fb[k]} onChange={(e) => setFb({ ...fb, [k]: e.target.value })} />
            </label>
          ))}
          <button type="button" className="primary" disabled={!feedbackReady(fb)} onClick={() => void step({ step: 'feedback', ...fb }, 'gro.mSent')}>
            {translate(r.feedback ? 'gro.mUpdate' : 'gro.mSend')}
          </button>
        </div>
      )}
      {r.you === 'teacher' && r.feedback && (
        <div className="growing-feedback">
          {(['works', 'questions', 'try'] as const).map((k) => (
            <p key={k}>
              <b>{translate(`gro.f.${k}`)}</b> {r.feedback![k]}
            </p>
          ))}
          {r.state !== 'closed' && (
            <>
              <label>
                {translate('gro.mTake')}
                <textarea value={reflection} onChange={(e) => setReflection(e.target.value)} />
              </label>
              <button type="button" className="pane-btn" disabled={reflection === r.reflection} onClick={() => void step({ step: 'reflection', reflection }, 'gro.mKept')}>
                {translate('gro.mKeep')}
              </button>{' '}
              <button type="button" className="link" disabled={!r.reflection.trim()} onClick={() => void step({ step: 'close' }, 'gro.mClosed')}>
                {translate('gro.mClose')}
              </button>
            </>
          )}
        </div>
      )}
      {r.you === 'teacher' && r.state === 'closed' && r.reflection && <p className="set-note">{r.reflection}</p>}
      {r.you === 'teacher' && (r.state === 'asked' || r.state === 'accepted') && (
        <button type="button" className="link" onClick={() => void step({ step: 'withdraw' }, 'gro.mWithdrawn')}>
          {translate('gro.mWithdraw')}
        </button>
      )}
    </article>
  );
}

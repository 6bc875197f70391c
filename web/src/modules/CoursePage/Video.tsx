// A lesson's video behind its gate (nothing is loaded from the video's host until Play), the player heard only from
// its own window and origin, the credit line under it, and the teachers' credit editor.
import { useEffect, useMemo, useRef, useState } from 'react';
import { translate } from '../../i18n/lang';
import { api, errorText } from '../../frame/apiCore';
import { useDirty } from '../../frame/dirty';
import { useStudio, ErrorLine } from '../../frame/kit3';
import { isMac } from '../../platform';
import { playerAddress } from '../../frame/player';
import { openUrl } from '../../frame/core/window';
import { coursePath } from './changes';
import {
  acceptsOrigin,
  CREDIT_LIMITS,
  creditParts,
  draftChanged,
  draftOf,
  importNoteKey,
  licenceSubKey,
  readCredit,
  watchPlayer,
  type Credit,
  type CreditDraft,
  type PlayerNews,
} from './video';

/** The course site: the origin of the current environment's lessons tool. */
function useCourseSite(): string {
  const state = useStudio((s) => s.state) as Record<string, unknown> | null;
  return useMemo(() => {
    const envs = Array.isArray(state?.environments) ? (state.environments as Record<string, unknown>[]) : [];
    const env = envs.find((e) => e && e.id === state?.environment);
    const tools = Array.isArray(env?.tools) ? (env.tools as { id?: string; home?: string; start?: string }[]) : [];
    const lessons = tools.find((t) => t.id === 'lessons');
    try {
      return new URL(lessons?.home ?? lessons?.start ?? '').origin;
    } catch {
      return '';
    }
  }, [state]);
}

export function CreditLine({ credit, title, original = true }: { credit: Credit; title: string; original?: boolean }) {
  const parts = creditParts(credit, title, original);
  return (
    <p className="cp-credit" data-credit>
      {translate('yt.credit')} —{' '}
      {parts.map((p, i) => {
        const words = p.key ? translate(p.key, p.values) : p.text;
        return (
          <span key={i}>
            {i > 0 && ' · '}
            {p.href ? (
              <a
                href={p.href}
                onClick={(e) => {
                  e.preventDefault();
                  void openUrl(p.href!);
                }}
              >
                {words}
              </a>
            ) : (
              words
            )}
          </span>
        );
      })}
    </p>
  );
}

export interface GateNews {
  state: number | null;
  t: number;
  d: number | null;
}

/** The gate: a Play button and the note; on Play the player frame, watched until it wakes, failed when quiet. */
export function VideoGate({ videoId, title, start = 0, onNews }: { videoId: string; title: string; start?: number; onNews?: (n: GateNews) => void }) {
  const [phase, setPhase] = useState<'gate' | 'starting' | 'playing' | 'failed'>('gate');
  const [failure, setFailure] = useState('');
  const site = useCourseSite();
  const frame = useRef<HTMLIFrameElement>(null);
  const address = useMemo(() => playerAddress({ videoId, start, pageOrigin: location.origin, lessonOrigin: site, mac: isMac }), [videoId, start, site]);
  const news = useRef<GateNews>({ state: null, t: start, d: null });
  const watch = useMemo(
    () =>
      phase === 'gate'
        ? null
        : watchPlayer(
            (m) => frame.current?.contentWindow?.postMessage(m, address.origin),
            (reason) => {
              setFailure(reason);
              setPhase('failed');
            },
          ),
    // one watch per press of Play
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [phase === 'gate', address.origin],
  );
  useEffect(() => {
    if (!watch) return;
    const onMessage = (e: MessageEvent) => {
      if (e.source !== frame.current?.contentWindow || !acceptsOrigin(e.origin, address.origin)) return;
      const n: PlayerNews | null = watch.hear(e.data);
      if (!n || n.error !== undefined) return;
      setPhase((p) => (p === 'starting' ? 'playing' : p));
      news.current = { state: n.state ?? news.current.state, t: n.t ?? news.current.t, d: n.d ?? news.current.d };
      onNews?.(news.current);
    };
    window.addEventListener('message', onMessage);
    return () => {
      window.removeEventListener('message', onMessage);
      watch.stop();
    };
  }, [watch, address.origin, onNews]);
  useEffect(() => {
    if (phase === 'starting') frame.current?.focus();
  }, [phase]);

  const valid = /^[A-Za-z0-9_-]{11}$/.test(videoId);
  if (phase === 'gate' || !valid)
    return (
      <div className="cp-gate" data-gate>
        <p className="cp-gate-title">{title}</p>
        <button type="button" className="v3-btn" data-play disabled={!valid} onClick={() => setPhase('starting')}>
          {translate('yt.play')}
        </button>
        <p className="v3-sub">{translate('yt.note')}</p>
      </div>
    );
  return (
    <div className="cp-player" data-player={phase} data-failure={failure || undefined}>
      {phase === 'starting' && <p className="v3-sub">{translate('rm.starting')}</p>}
      {phase === 'failed' && <ErrorLine>{translate('yt.failed')}</ErrorLine>}
      <iframe
        ref={frame}
        title={title}
        src={address.src}
        width={480}
        height={270}
        allow="autoplay; encrypted-media; picture-in-picture; fullscreen"
        referrerPolicy="strict-origin-when-cross-origin"
        sandbox="allow-scripts allow-same-origin allow-presentation"
        onLoad={() => watch?.loaded()}
      />
    </div>
  );
}

const sameDraft = (a: CreditDraft | null, b: CreditDraft | null) => !!a && !!b && !draftChanged(a, b);

/** The teachers' editor of the credit line under every lesson video of the course. */
export function CreditEditor({ slug, courseLicence, title }: { slug: string; courseLicence: string | null; title: string }) {
  const [record, setRecord] = useState<{ credit: Credit; choices: { id: string; label: string }[]; nptel: boolean } | null>(null);
  const [draft, setDraft] = useState<CreditDraft | null>(null);
  const [message, setMessage] = useState('');
  const read = (v: unknown) => {
    const r = (v ?? {}) as { credit?: unknown; choices?: unknown; nptel?: unknown };
    const credit = readCredit(r.credit);
    const choices = Array.isArray(r.choices) ? (r.choices as { id: string; label: string }[]) : [];
    setRecord({ credit, choices, nptel: r.nptel === true });
    setDraft(draftOf(credit));
  };
  useEffect(() => {
    api(coursePath(slug, 'video-credit')).then(read, () => setRecord(null));
  }, [slug]);
  const changed = !!record && !!draft && !sameDraft(draft, draftOf(record.credit));
  useDirty(changed);
  if (!record || !draft) return null;
  const set = (k: keyof CreditDraft, v: string) => setDraft({ ...draft, [k]: v.slice(0, k === 'licence' ? 60 : CREDIT_LIMITS[k]) });
  const save = async (body: unknown, done: string) => {
    try {
      read(await api(coursePath(slug, 'video-credit'), { method: 'POST', body }));
      setMessage(translate(done));
    } catch (e) {
      setMessage(errorText(e));
    }
  };
  const preview: Credit = { ...record.credit, ...draft, licence: { ...record.credit.licence, id: draft.licence, label: record.choices.find((c) => c.id === draft.licence)?.label ?? '' } };
  const note = importNoteKey(record.credit, record.nptel);
  const ownAmong = courseLicence && record.choices.some((c) => c.id === courseLicence) && courseLicence !== draft.licence;
  return (
    <section className="cp-credit-editor" data-credit-editor>
      <h2 className="set-label">{translate('vc.title')}</h2>
      {note && <p className="v3-sub">{translate(note)}</p>}
      {(['lecturer', 'institute', 'source', 'course'] as const).map((k) => (
        <label key={k} className="cp-field">
          {translate(`vc.f.${k}`)}
          <input value={draft[k]} maxLength={CREDIT_LIMITS[k]} onChange={(e) => set(k, e.target.value)} />
        </label>
      ))}
      <fieldset>
        <legend>{translate('vc.f.licence')}</legend>
        {record.choices.map((c) => (
          <label key={c.id} className="cp-choice">
            <input type="radio" name="vc-licence" checked={draft.licence === c.id} onChange={() => set('licence', c.id)} />
            {c.label} <span className="v3-sub">{translate(licenceSubKey(c.id))}</span>
          </label>
        ))}
      </fieldset>
      {record.nptel && draft.licence !== 'cc-by-nc-sa-4.0' && <p className="cp-error">{translate('vc.nptelWarn')}</p>}
      {ownAmong && (
        <p>
          {translate('fp.vc.differs')}{' '}
          <button type="button" className="pane-btn" onClick={() => set('licence', courseLicence)}>
            {translate('vc.useCourse')}
          </button>
        </p>
      )}
      <p className="v3-sub">{translate('vc.studentsSee')}</p>
      <CreditLine credit={preview} title={title} original={false} />
      <p className="v3-sub">{translate('fp.vc.originalNote')}</p>
      <button type="button" className="v3-btn" disabled={!changed} onClick={() => void save(draft, 'vc.saved')}>
        {translate('vc.save')}
      </button>
      {record.credit.set && (
        <button type="button" className="pane-btn" onClick={() => void save({ reset: true }, 'vc.wasReset')}>
          {translate('vc.reset')}
        </button>
      )}
      {message && <p role="status">{message}</p>}
    </section>
  );
}

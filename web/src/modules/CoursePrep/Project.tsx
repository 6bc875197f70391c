// The course project on Kelmhub: the make-project card, the project card with its adaptation policy, and the
// courses open for adaptation.
import { useState } from 'react';
import { api } from '../../frame/apiCore';
import { apiPath } from '../../frame/outbox';
import { confirmDialog } from '../../frame/kit3';
import { ErrorLine, openInApp, t, useLoad } from './parts';
import { coursePath, shownError } from './prep';

export const POLICIES = ['invited', 'instructors', 'public'] as const;
export type Policy = (typeof POLICIES)[number];

/** User names typed with commas and blanks between them. */
export const splitNames = (text: string) => text.split(/[\s,]+/).filter(Boolean);

export function MakeProject({ slug, why, onMade }: { slug: string; why: string; onMade: () => void }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  return (
    <div className="cprep-box" data-make-project>
      <p>{t(why)}</p>
      <button
        type="button"
        className="pane-btn primary"
        disabled={busy}
        onClick={() => {
          setBusy(true);
          setError('');
          api(coursePath(slug, 'project'), { method: 'POST', body: {} }).then(onMade, (e: unknown) => setError(shownError(e))).finally(() => setBusy(false));
        }}
      >
        {t('cp.make')}
      </button>
      <p className="tch-note">{t('cp.private')}</p>
      <ErrorLine text={error} />
    </div>
  );
}

interface Lineage {
  project?: string | null;
  adapted?: number;
  merged?: number;
  open?: number;
  forks?: { owner: string }[];
}

export function ProjectCard({ slug, bare }: { slug: string; bare?: boolean }) {
  const state = useLoad(async () => {
    const [policy, lineage] = await Promise.all([
      api<{ policy?: Policy; invited?: string[] }>(coursePath(slug, 'fork')).then((p) => ({ ok: true as const, p: p ?? {} }), (e: unknown) => ({ ok: false as const, error: shownError(e) })),
      api<Lineage>(coursePath(slug, 'lineage')).catch(() => ({ project: null }) as Lineage),
    ]);
    return { policy, lineage: lineage ?? { project: null } };
  }, [slug]);
  const [busy, setBusy] = useState(false);
  const [said, setSaid] = useState('');
  const [error, setError] = useState('');
  const [names, setNames] = useState<string | null>(null);
  const v = state.value;
  const lin = v?.lineage;
  const pol = v?.policy.ok ? v.policy.p : null;
  const act = async (run: () => Promise<string>) => {
    setBusy(true);
    setError('');
    setSaid('');
    try {
      setSaid(await run());
      state.reload();
    } catch (e) {
      setError(shownError(e));
    } finally {
      setBusy(false);
    }
  };
  const update = () =>
    act(async () => {
      const a = await api<{ changed?: number }>(coursePath(slug, 'project'), { method: 'POST', body: {} });
      return a?.changed ? t('cp.made', { n: a.changed }) : t('cp.same');
    });
  const save = (policy: Policy) =>
    act(async () => {
      const invited = splitNames(names ?? (pol?.invited ?? []).join(', '));
      const a = await api<{ missing?: string[] }>(coursePath(slug, 'fork'), { method: 'POST', body: { policy, invited } });
      return a?.missing?.length ? t('cp.missing', { list: a.missing.join(', ') }) : t('cp.saved');
    });
  const choose = async (policy: Policy) => {
    if (policy === 'public' && pol?.policy !== 'public' && !(await confirmDialog(t('cp.publicAsk'), t('cp.publicYes')))) return;
    void save(policy);
  };
  return (
    <section className="tch-sec" data-project-card>
      {!bare && <h2>{t('cp.title')}</h2>}
      {!v ? (
        <p>…</p>
      ) : (
        <>
          {lin?.project ? (
            <p>
              {t('cp.lineage', { adapted: lin.adapted ?? 0, merged: lin.merged ?? 0, open: lin.open ?? 0 })}{' '}
              <button type="button" className="page-link" onClick={() => openInApp(lin.project ?? undefined)}>
                {t('cp.open')}
              </button>
            </p>
          ) : (
            <p>{t('cp.none')}</p>
          )}
          {!!lin?.forks?.length && <p>{t('cp.forks', { list: lin.forks.map((f) => f.owner).join(', ') })}</p>}
          <button type="button" className="pane-btn primary" disabled={busy} onClick={() => void update()}>
            {t(lin?.project ? 'cp.update' : 'cp.makeFull')}
          </button>
          {lin?.project && (
            <>
              {!v.policy.ok && <p role="status">{v.policy.error}</p>}
              <div role="group" className="v3-btns">
                {POLICIES.map((p) => (
                  <button key={p} type="button" className="pane-btn" aria-pressed={pol?.policy === p} disabled={!pol || busy} onClick={() => void choose(p)}>
                    {t(`cp.p.${p}`)}
                  </button>
                ))}
              </div>
              {pol?.policy && <p className="tch-note">{t(`cp.n.${pol.policy}`)}</p>}
              <p className="tch-note">{t('cp.licence')}</p>
              {pol?.policy === 'invited' && (
                <>
                  <input aria-label={t('cp.invitedHint')} placeholder={t('cp.invitedHint')} value={names ?? (pol.invited ?? []).join(', ')} onChange={(e) => setNames(e.target.value)} />
                  <button type="button" className="pane-btn" disabled={busy} onClick={() => void save('invited')}>
                    {t('cp.invite')}
                  </button>
                </>
              )}
            </>
          )}
        </>
      )}
      {said && <p role="status">{said}</p>}
      {error && <p role="status">{error}</p>}
    </section>
  );
}

/** The courses open to adapting, each with "Adapt", which makes a copy and then offers to open it. */
export function Adaptable({ numbered = false }: { numbered?: boolean }) {
  const list = useLoad(async () => {
    const a = await api<{ courses?: { slug: string; title: string }[] }>(apiPath('forkable'));
    return Array.isArray(a?.courses) ? a.courses : [];
  }, []);
  const [copies, setCopies] = useState<Record<string, string>>({});
  const [error, setError] = useState('');
  if (!list.value?.length) return null;
  const List = numbered ? 'ol' : 'ul';
  return (
    <section className="tch-sec" data-adaptable>
      <h2>{t('cp.adaptH')}</h2>
      <ErrorLine text={error} />
      <List>
        {list.value.map((c) => (
          <li key={c.slug} data-adapt={c.slug}>
            {c.title}{' '}
            {copies[c.slug] ? (
              <button type="button" className="pane-btn" onClick={() => openInApp(copies[c.slug])}>
                {t('cp.openCopy')}
              </button>
            ) : (
              <button
                type="button"
                className="pane-btn"
                onClick={() => {
                  setError('');
                  api<{ url?: string }>(coursePath(c.slug, 'fork', 'make'), { method: 'POST', body: {} }).then(
                    (a) => setCopies((m) => ({ ...m, [c.slug]: a?.url ?? '' })),
                    (e: unknown) => setError(shownError(e)),
                  );
                }}
              >
                {t('cp.adapt')}
              </button>
            )}
          </li>
        ))}
      </List>
    </section>
  );
}

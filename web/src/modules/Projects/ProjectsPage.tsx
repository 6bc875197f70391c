// The projects page: every Kelmhub project of the person, chosen by kind, searched, newest first, and a copy of a
// public GitHub project made here.
import { useEffect, useRef, useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { MoreMenu, Pills, SearchField, type MenuItem, ErrorLine } from '../../frame/kit3';
import { openClassic } from './classic';
import { fromGithub, listProjects, projectInfo, readerReady, type Info } from './data';
import { displayName, isYours, mapAddress, messageWords, nameSuffixKey, shownProjects, stateChip, type ProjectRow, type Show, type Words } from './rules';
import { errorText } from '../../frame/apiCore';

export const say = (w: Words) => (typeof w === 'string' ? w : translate(w.key, w.values));
export const dayText = (at: string) => {
  const d = new Date(at);
  return Number.isNaN(d.getTime()) ? at : d.toLocaleDateString(currentLocale(), { day: 'numeric', month: 'short', year: 'numeric' });
};

const SHOWS: Show[] = ['all', 'yours', 'courses', 'shared', 'github'];

export interface ProjectsPageProps {
  open: (p: { owner: string; name: string }) => void;
  back?: { label: string; go: () => void };
}

export function ProjectsPage({ open, back }: ProjectsPageProps) {
  const [projects, setProjects] = useState<ProjectRow[] | null>(null);
  const [error, setError] = useState('');
  const [infos, setInfos] = useState<Record<string, Info>>({});
  const [reader, setReader] = useState(false);
  const [show, setShow] = useState<Show>('all');
  const [search, setSearch] = useState('');
  const [formOpen, setFormOpen] = useState(false);
  const [address, setAddress] = useState('');
  const [busy, setBusy] = useState(false);
  const [copyError, setCopyError] = useState('');
  const field = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let live = true;
    listProjects().then(
      (list) => {
        if (!live) return;
        setProjects(list);
        for (const p of list.filter((x) => !x.empty))
          projectInfo(p.owner, p.name).then(
            (i) => live && setInfos((all) => ({ ...all, [`${p.owner}/${p.name}`]: i })),
            () => { /* the row shows without its details */ },
          );
      },
      (e) => live && setError(errorText(e)),
    );
    void readerReady().then((r) => live && setReader(r));
    return () => {
      live = false;
    };
  }, []);

  const formShown = formOpen || show === 'github' || (projects !== null && projects.length === 0);
  const toggleForm = () => {
    setFormOpen((o) => !o);
    setTimeout(() => field.current?.focus(), 0);
  };
  const copy = async () => {
    const url = address.trim();
    if (!url || busy) return;
    setBusy(true);
    setCopyError('');
    try {
      const made = await fromGithub(url);
      setProjects((list) => (list?.some((p) => p.owner === made.owner && p.name === made.name) ? list : [made, ...(list ?? [])]));
      setAddress('');
      open({ owner: made.owner, name: made.name });
    } catch (e) {
      setCopyError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const shown = projects ? shownProjects(projects, show, search) : [];
  const row = (p: ProjectRow) => {
    const info = infos[`${p.owner}/${p.name}`];
    const suffix = nameSuffixKey(p);
    const head = p.empty ? translate('gh.emptyProject') : info ? (info.head ? say(messageWords(info.head.message)) : translate('gh.emptyProject')) : '…';
    const line = [translate(`gh.kind.${p.kind}`), p.kind !== 'own' && p.kind !== 'github' ? p.owner : null, translate(p.private ? 'gh.private' : 'gh.public'), head].filter(Boolean).join(' · ');
    const when = p.updated ?? info?.head?.at;
    const right = [info?.checks ? say(stateChip(info.checks.state).words) : null, when ? dayText(when) : null].filter(Boolean).join(' · ');
    const items: MenuItem[] = [
      { label: translate('gh.open'), action: () => open(p) },
      ...(reader && p.url ? [{ label: translate('gh.map'), action: () => openClassic(mapAddress(p.url!, p.owner, p.name)) }] : []),
      'hr',
      { label: translate('gh.classic'), action: () => openClassic(p.url ?? null) },
    ];
    return (
      <li key={`${p.owner}/${p.name}`} className="gh-row" data-project={`${p.owner}/${p.name}`}>
        <button type="button" className="gh-row-main" onClick={() => open(p)}>
          <strong>
            {displayName(p.name)}
            {suffix ? ` · ${translate(suffix)}` : ''}
          </strong>
          <span>{line}</span>
        </button>
        <span className="gh-row-right">{right}</span>
        <MoreMenu label={translate('gh.menu')} items={items} />
      </li>
    );
  };

  return (
    <section className="gh-page" data-screen="kelmhub" data-page="projects" aria-label={translate('gh.projects')}>
      <header className="gh-head">
        {back && (
          <button type="button" className="pane-btn" onClick={back.go}>
            ‹ {back.label}
          </button>
        )}
        <div>
          <h1>{translate('gh.projects')}</h1>
          <p>{translate('gh.ledeC')}</p>
        </div>
        <button type="button" className="pane-btn" title={translate('gh.classicTitle')} onClick={() => openClassic(null)}>
          {translate('gh.classic')}
        </button>
      </header>
      {error ? (
        <ErrorLine>{error}</ErrorLine>
      ) : projects === null ? (
        <p role="status">{translate('gh.loading')}</p>
      ) : (
        <>
          <div className="gh-tools">
            <Pills label={translate('gh.show')} options={SHOWS.map((s) => ({ id: s, label: translate(`gh.show.${s}`) }))} value={show} onChange={setShow} />
            <SearchField label={translate('gh.find')} value={search} onChange={setSearch} />
            {show !== 'github' && (
              <button type="button" className="pane-btn" aria-expanded={formShown} onClick={toggleForm}>
                {translate('gh.githubOpen')}
              </button>
            )}
          </div>
          {formShown && (
            <form
              className="gh-github"
              aria-label={translate('gh.github')}
              onSubmit={(e) => {
                e.preventDefault();
                void copy();
              }}
            >
              <h2>{translate('gh.github')}</h2>
              <label>
                <span>{translate('gh.address')}</span>
                <input ref={field} type="url" value={address} placeholder="https://github.com/owner/project" onChange={(e) => setAddress(e.target.value)} />
              </label>
              <button type="submit" className="primary" disabled={busy || !address.trim()}>
                {translate(busy ? 'gh.githubBusy' : 'gh.githubGo')}
              </button>
              <p className="gh-note">{translate('gh.githubNote')}</p>
              {copyError && <ErrorLine>{copyError}</ErrorLine>}
            </form>
          )}
          {projects.length > 0 && shown.length === 0 ? <p>{translate('gh.noneShown')}</p> : <ul className="gh-rows">{shown.map(row)}</ul>}
          {!projects.some(isYours) && <p className="gh-foot">{translate('gh.none')}</p>}
        </>
      )}
    </section>
  );
}

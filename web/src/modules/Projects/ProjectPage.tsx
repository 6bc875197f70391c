// A project's page: its chips and five tabs (Work, History, Checks, People, Files); a picture opens the versions
// screen in the page's place.
import { useEffect, useMemo, useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { MoreMenu, Tabs, type MenuItem, ErrorLine } from '../../frame/kit3';
import { VersionsScreen } from '../Versions';
import { openClassic } from './classic';
import { checkRuns, history, people, projectInfo, projectSource, readerReady, thumbnail, type HistoryVersion, type Info, type Run } from './data';
import { say } from './ProjectsPage';
import {
  classicFileAddress,
  displayName,
  isCodePath,
  isPicturePath,
  mapAddress,
  messageWords,
  partOf,
  partWords,
  pieceName,
  readerAddress,
  runName,
  sizeText,
  stateChip,
  workGroups,
} from './rules';
import { errorText } from '../../frame/apiCore';

export type Tab = 'work' | 'history' | 'checks' | 'people' | 'files';
const TABS: Tab[] = ['work', 'history', 'checks', 'people', 'files'];

export interface ProjectPageProps {
  owner: string;
  name: string;
  tab?: Tab;
  backLabel?: string;
  back: () => void;
  /** Opens a check run's address as the page's opener directs. */
  openRun: (url: string) => void;
}

const messageText = (m: string) => say(messageWords(m));
const timeText = (at: string) => {
  const d = new Date(at);
  return Number.isNaN(d.getTime()) ? at : d.toLocaleTimeString(currentLocale(), { hour: '2-digit', minute: '2-digit' });
};

function Chip({ state }: { state: string }) {
  const c = stateChip(state);
  return (
    <span className={`gh-chip is-${c.tone}`} data-state={state}>
      {say(c.words)}
    </span>
  );
}

function Thumb({ owner, name, sha, path, label, onOpen }: { owner: string; name: string; sha: string; path: string; label?: string; onOpen: () => void }) {
  const [src, setSrc] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    thumbnail(owner, name, sha, path).then(
      (p) => live && setSrc(p),
      () => { /* the file shows without its picture */ },
    );
    return () => {
      live = false;
    };
  }, [owner, name, sha, path]);
  return (
    <button type="button" className="gh-thumb" data-path={path} title={label} onClick={onOpen}>
      {src ? <img src={src} alt="" /> : <span className="gh-wait" aria-hidden="true" />}
      {label && <span>{label}</span>}
    </button>
  );
}

export function ProjectPage({ owner, name, tab: firstTab = 'work', backLabel, back, openRun }: ProjectPageProps) {
  const [info, setInfo] = useState<Info | null>(null);
  const [error, setError] = useState('');
  const [reader, setReader] = useState(false);
  const [tab, setTab] = useState<Tab>(firstTab);
  const [versionsAt, setVersionsAt] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    setInfo(null);
    setError('');
    projectInfo(owner, name).then(
      (i) => live && setInfo(i),
      (e) => live && setError(errorText(e)),
    );
    void readerReady().then((r) => live && setReader(r));
    return () => {
      live = false;
    };
  }, [owner, name]);

  const title = displayName(name);
  const source = useMemo(() => (info ? projectSource(owner, name, info.files, messageText) : null), [info, owner, name]);
  if (versionsAt !== null && source)
    return <VersionsScreen room="" source={source} firstPath={versionsAt} project={title} backLabel={title} page close={() => setVersionsAt(null)} />;

  const p = info?.project;
  const parent = p?.parent ? (typeof p.parent === 'string' ? p.parent : `${p.parent.owner ?? ''}/${p.parent.name ?? ''}`) : null;
  const menu: MenuItem[] = [{ label: translate('gh.classic'), action: () => openClassic(p?.url ?? null), kind: 'out' }];

  let panel;
  if (error) panel = <ErrorLine>{error}</ErrorLine>;
  else if (!info) panel = <p role="status">{translate('gh.loading')}</p>;
  else if (tab === 'work') panel = <WorkTab owner={owner} name={name} info={info} open={setVersionsAt} />;
  else if (tab === 'history') panel = <HistoryTab owner={owner} name={name} open={setVersionsAt} />;
  else if (tab === 'checks') panel = <ChecksTab owner={owner} name={name} openRun={openRun} />;
  else if (tab === 'people') panel = <PeopleTab owner={owner} name={name} kind={info.project.kind} />;
  else panel = <FilesTab info={info} reader={reader} />;

  return (
    <section className="gh-page gh-project" data-screen="kelmhub" data-page="project" data-project={`${owner}/${name}`} aria-label={title}>
      <header className="gh-head">
        <button type="button" className="pane-btn" onClick={back}>
          ‹ {backLabel ?? translate('gh.projects')}
        </button>
        <h1>{title}</h1>
        {p && reader && p.url && (
          <button type="button" className="pane-btn" title={translate('gh.mapTitle')} onClick={() => openClassic(mapAddress(p.url!, owner, name, info?.head?.sha))}>
            {translate('gh.map')}
          </button>
        )}
        <MoreMenu label={translate('gh.menu')} items={menu} />
      </header>
      {p && (
        <div className="gh-chips">
          <span className="gh-chip">{translate(`gh.kind.${p.kind}`)}</span>
          <span className="gh-chip">{translate(p.private ? 'gh.private' : 'gh.public')}</span>
          {parent && <span className="gh-chip">{translate('gh.adaptedFrom', { from: parent })}</span>}
          {info?.checks && <Chip state={info.checks.state} />}
          <code className="gh-chip">
            {p.owner}/{p.name}
          </code>
          {p.kind === 'github' && <p className="gh-note">{translate('gh.people.github')}</p>}
        </div>
      )}
      <Tabs label={translate('gh.sections')} tabs={TABS.map((t) => ({ id: t, label: translate(`gh.tab.${t}`) }))} value={tab} onChange={setTab} />
      <div className="gh-panel" role="tabpanel" data-tab={tab}>
        {panel}
      </div>
    </section>
  );
}

function WorkTab({ owner, name, info, open }: { owner: string; name: string; info: Info; open: (path: string) => void }) {
  if (!info.head) return <p>{translate('gh.emptyProject')}</p>;
  const groups = workGroups(info.files);
  if (!groups.length) return <p>{translate('gh.noPictures')}</p>;
  const head = info.head.sha;
  return (
    <div className="gh-work">
      {groups.map((g) => (
        <section key={g.part} data-part={g.part}>
          <h2>{say(partWords(g.part))}</h2>
          <div className="gh-thumbs">
            {g.pieces.map((piece) => {
              const n = pieceName(piece.path);
              const label = typeof n === 'object' && 'date' in n ? n.date.toLocaleString(currentLocale(), { day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' }) : say(n);
              return (
                <div key={piece.path} className="gh-piece" title={translate('gh.versionsOf', { name: label })}>
                  <Thumb owner={owner} name={name} sha={head} path={piece.thumb} label={label} onOpen={() => open(piece.path)} />
                </div>
              );
            })}
          </div>
        </section>
      ))}
    </div>
  );
}

function HistoryTab({ owner, name, open }: { owner: string; name: string; open: (path: string) => void }) {
  const [pages, setPages] = useState<{ versions: HistoryVersion[]; more: boolean; page: number } | null>(null);
  const [error, setError] = useState('');
  const ask = (page: number) =>
    history(owner, name, page).then(
      (h) => setPages((was) => (page === 1 || !was ? { ...h, page } : { versions: [...was.versions, ...h.versions], more: h.more, page })),
      (e) => setError(errorText(e)),
    );
  useEffect(() => {
    void ask(1);
    // a new project starts at the first page
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [owner, name]);
  if (error && !pages) return <ErrorLine>{error}</ErrorLine>;
  if (!pages) return <p role="status">{translate('gh.loading')}</p>;
  if (!pages.versions.length) return <p>{translate('gh.noVersions')}</p>;
  const days: { day: string; list: HistoryVersion[] }[] = [];
  for (const v of pages.versions) {
    const d = new Date(v.at);
    const day = Number.isNaN(d.getTime()) ? v.at : d.toLocaleDateString(currentLocale(), { weekday: 'long', day: 'numeric', month: 'long' });
    if (days.at(-1)?.day !== day) days.push({ day, list: [] });
    days.at(-1)!.list.push(v);
  }
  return (
    <div className="gh-history">
      {days.map((d) => (
        <section key={d.day}>
          <h2>{d.day}</h2>
          <ul>
            {d.list.map((v) => {
              const pics = v.files.filter((f) => isPicturePath(f.path) && f.status !== 'removed').slice(0, 4);
              return (
                <li key={v.sha} data-sha={v.sha}>
                  <strong>{messageText(v.message)}</strong> {v.checks && <Chip state={v.checks.state} />}
                  <div className="gh-sub">
                    {v.author} · {timeText(v.at)} · <code>{v.sha.slice(0, 7)}</code>
                  </div>
                  {pics.length ? (
                    <div className="gh-thumbs">
                      {pics.map((f) => (
                        <Thumb key={f.path} owner={owner} name={name} sha={v.sha} path={f.path} onOpen={() => open(f.path)} />
                      ))}
                    </div>
                  ) : (
                    <div className="gh-sub">{v.files.length === 1 ? translate('gh.changedOne') : translate('gh.changed', { n: v.files.length })}</div>
                  )}
                </li>
              );
            })}
          </ul>
        </section>
      ))}
      {pages.more && (
        <button type="button" className="pane-btn" onClick={() => void ask(pages.page + 1)}>
          {translate('gh.older')}
        </button>
      )}
    </div>
  );
}

function ChecksTab({ owner, name, openRun }: { owner: string; name: string; openRun: (url: string) => void }) {
  const [runs, setRuns] = useState<Run[] | null>(null);
  const [error, setError] = useState('');
  useEffect(() => {
    let live = true;
    checkRuns(owner, name).then(
      (r) => live && setRuns(r),
      (e) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [owner, name]);
  const title = (context: string) => {
    const n = runName(context);
    return typeof n === 'string' ? n : `${say(n.workflow)} · ${say(n.event)}`;
  };
  return (
    <div className="gh-checks">
      <p>{translate('gh.checksNote')}</p>
      {error ? (
        <ErrorLine>{error}</ErrorLine>
      ) : runs === null ? (
        <p role="status">{translate('gh.loading')}</p>
      ) : !runs.length ? (
        <p>{translate('gh.noChecks')}</p>
      ) : (
        <ul>
          {runs.map((r, i) => {
            const when = new Date(r.at);
            const line = [messageText(r.message), Number.isNaN(when.getTime()) ? r.at : when.toLocaleString(currentLocale()), r.description].filter(Boolean).join(' · ');
            const url = r.url;
            return (
              <li key={`${r.sha}-${r.context}-${i}`} className="gh-run" data-context={r.context}>
                <Chip state={r.state} />
                <button type="button" className="gh-run-main" disabled={!url} onClick={() => url && openRun(url)}>
                  <strong>{title(r.context)}</strong>
                  <span>{line}</span>
                </button>
                {url && <MoreMenu label={translate('gh.menu')} items={[{ label: translate('gh.openRun'), action: () => openRun(url) }]} />}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

function PeopleTab({ owner, name, kind }: { owner: string; name: string; kind: string }) {
  const [who, setWho] = useState<{ ownerName: string; people: { name: string; username: string }[] } | null>(null);
  useEffect(() => {
    let live = true;
    people(owner, name).then(
      (p) => live && setWho(p),
      () => { /* the page then names no people */ },
    );
    return () => {
      live = false;
    };
  }, [owner, name]);
  const badge = (n: string) => (n ? n.slice(0, 2).toUpperCase() : '?');
  return (
    <div className="gh-people">
      <p>{translate(`gh.people.${kind}`)}</p>
      {who && (
        <ul>
          <li>
            <span className="gh-badge">{badge(who.ownerName)}</span> {who.ownerName} · {translate(kind === 'team' || kind === 'course' ? 'gh.role.platform' : 'gh.role.owner')}
          </li>
          {who.people.map((p) => (
            <li key={p.username}>
              <span className="gh-badge">{badge(p.name)}</span> {p.name} <span className="gh-sub">{p.username}</span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

function FilesTab({ info, reader }: { info: Info; reader: boolean }) {
  const [filter, setFilter] = useState('');
  const url = info.project.url ?? '';
  const branch = info.project.defaultBranch ?? 'main';
  const files = info.files.filter((f) => f.path.toLowerCase().includes(filter.toLowerCase()));
  return (
    <div className="gh-files">
      <label>
        <span>{translate('gh.filesFilter')}</span> <input type="search" value={filter} onChange={(e) => setFilter(e.target.value)} />
      </label>
      <table>
        <thead>
          <tr>
            <th>{translate('gh.file')}</th>
            <th>{translate('gh.part')}</th>
            <th>{translate('gh.size')}</th>
          </tr>
        </thead>
        <tbody>
          {files.map((f) => (
            <tr key={f.path}>
              <td>
                <button type="button" className="link" onClick={() => openClassic(classicFileAddress(url, branch, f.path))}>
                  {f.path}
                </button>
                {reader && isCodePath(f.path) && (
                  <button type="button" className="pane-btn" title={translate('gh.readerTitle')} onClick={() => openClassic(readerAddress(url, branch, f.path))}>
                    {translate('gh.reader')}
                  </button>
                )}
              </td>
              <td>{say(partWords(partOf(f.path)))}</td>
              <td>{sizeText(f.size ?? 0)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      {info.truncated && <p>{translate('gh.truncated')}</p>}
      <p className="gh-note">{translate(info.project.kind === 'github' ? 'gh.filesGithub' : 'gh.filesFoot')}</p>
    </div>
  );
}

// The versions screen: a picture of a project chosen on the left, any two of its versions compared on the right.
import './versions.css';
import { useEffect, useMemo, useRef, useState } from 'react';
import { translate } from '../../i18n/lang';
import { Screen, ErrorLine } from '../../frame/kit3';
import { pickable, pictureName } from './compare';
import { CompareView } from './CompareView';
import { compareFiles, lonePicture, type Comparison } from './pictures';
import { failText, failureKey, fileCache, firstPicture, roomSource, versionLabel, type PictureSource, type Version } from './source';

export interface VersionsScreenProps {
  room: string;
  source?: PictureSource;
  firstPath?: string;
  project: string;
  toolName?: (id: string) => string | undefined;
  backLabel?: string;
  /** Shown as a page of its own (true) or as a screen over the current one. */
  page?: boolean;
  close: () => void;
}

export function VersionsScreen({ room, source: given, firstPath, project, toolName = () => undefined, backLabel, page = false, close }: VersionsScreenProps) {
  const source = useMemo(() => given ?? roomSource(room), [given, room]);
  const file = useMemo(() => fileCache(source), [source]);
  const [pictures, setPictures] = useState<string[] | null>(null);
  const [error, setError] = useState('');
  const [path, setPath] = useState<string | null>(null);
  const [held, setVersions] = useState<{ path: string; list: Version[] } | null>(null);
  // versions of another picture than the selected one are not shown while the new ones come
  const versions = held && held.path === path ? held.list : null;
  const [before, setBefore] = useState<string | null>(null);
  const [after, setAfter] = useState<string | null>(null);
  const [comparison, setComparison] = useState<Comparison | null>(null);
  const [lone, setLone] = useState<string | null>(null);
  const asked = useRef(0);

  const fail = (e: unknown) => {
    const f = failureKey(failText(e));
    setError(translate(f.key, { e: f.e }));
  };

  useEffect(() => {
    let live = true;
    source.pictures().then(
      (list) => {
        if (!live) return;
        const paths = list.map((p) => p.path).filter((p) => typeof p === 'string');
        setPictures(paths);
        setPath(firstPicture(paths, firstPath));
      },
      (e) => live && fail(e),
    );
    return () => {
      live = false;
    };
    // the first path matters only on opening
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [source]);

  // A new picture: its versions, After the newest and Before the one before it.
  useEffect(() => {
    setVersions(null);
    setComparison(null);
    setLone(null);
    setError('');
    setBefore(null);
    setAfter(null);
    if (!path) return;
    const n = ++asked.current;
    source.versions(path).then(
      (list) => {
        if (n !== asked.current) return;
        setVersions({ path, list });
        setAfter(list[0]?.sha ?? null);
        setBefore(list[1]?.sha ?? null);
      },
      (e) => n === asked.current && fail(e),
    );
  }, [path, source]);

  // Two versions: fetched together and compared; a lone version: its picture only.
  useEffect(() => {
    setComparison(null);
    if (!path || !versions) return;
    let live = true;
    if (versions.length === 1) {
      file(path, versions[0]!.sha)
        .then((f) => lonePicture(path, f))
        .then(
          (p) => live && setLone(p),
          () => { /* the version shows without its picture */ },
        );
    } else if (before && after) {
      Promise.all([file(path, before), file(path, after)])
        .then(([b, a]) => compareFiles(path, b, a))
        .then(
          (c) => live && setComparison(c),
          (e) => live && fail(e),
        );
    }
    return () => {
      live = false;
    };
  }, [path, versions, before, after, file]);

  const say = (m: string) => (source.say ? source.say(m) : m);
  const option = (v: Version) => `${versionLabel(v.at)} · ${say(v.message)}`;
  // Positions in time order, so the pickers' rule compares places in the list, oldest lowest.
  const timed = (versions ?? []).map((v, i, all) => ({ v, at: all.length - i }));
  const find = (sha: string | null) => timed.find((t) => t.v.sha === sha) ?? null;
  const offered = pickable(timed, find(before), find(after));
  const picker = (label: string, value: string | null, list: typeof timed, set: (sha: string) => void) => (
    <label className="ver-picker">
      <span>{label}</span>
      <select value={value ?? ''} onChange={(e) => set(e.target.value)}>
        {list.map((t) => (
          <option key={t.v.sha} value={t.v.sha}>
            {option(t.v)}
          </option>
        ))}
      </select>
    </label>
  );
  const labelOf = (sha: string | null) => {
    const v = versions?.find((x) => x.sha === sha);
    return v ? versionLabel(v.at) : '';
  };
  const summary = comparison?.counts ? translate('cmp.shapes', { added: comparison.counts.added, removed: comparison.counts.removed, changed: comparison.counts.changed }) : undefined;

  let right;
  if (error) right = <ErrorLine className="ver-error">{error}</ErrorLine>;
  else if (pictures === null) right = null;
  else if (pictures.length === 0) right = null;
  else if (!path) right = <p>{translate('ver.pick')}</p>;
  else if (versions === null) right = <p role="status">{translate('ver.loading')}</p>;
  else if (versions.length === 0) right = null;
  else if (versions.length === 1)
    right = (
      <div className="ver-one">
        {lone ? <img src={lone} alt={labelOf(versions[0]!.sha)} /> : <span className="ver-wait" aria-hidden="true" />}
        <p>{translate('ver.one')}</p>
      </div>
    );
  else
    right = (
      <CompareView
        look="versions"
        before={{ picture: comparison?.before ?? null, label: labelOf(before) }}
        after={{ picture: comparison?.after ?? null, label: labelOf(after) }}
        beforePicker={picker(translate('ver.beforePick'), before, offered.before, setBefore)}
        afterPicker={picker(translate('ver.afterPick'), after, offered.after, setAfter)}
        summary={summary}
      />
    );

  const name = (p: string) => {
    const n = pictureName(p, toolName);
    return { name: typeof n.name === 'string' ? n.name : translate(n.name.key, { tool: n.name.tool }), folder: n.folder };
  };

  return (
    <Screen label={translate('ver.title')} onBack={close} className={`ver-screen${page ? ' is-page' : ''}`} framed={!page}>
      <header className="ver-head">
        <button type="button" className="pane-btn" onClick={close}>
          ‹ {backLabel ?? translate('nav.back')}
        </button>
        <div>
          <h1>{translate('ver.title')}</h1>
          <p>{translate('ver.sub', { project })}</p>
        </div>
      </header>
      <div className="ver-body" data-screen="versions">
        <nav className="ver-list" aria-label={translate('ver.pictures')}>
          <h2>{translate('ver.pictures')}</h2>
          {pictures === null ? (
            error ? null : <p role="status">{translate('ver.loading')}</p>
          ) : pictures.length === 0 ? (
            <p>{translate('ver.none')}</p>
          ) : (
            pictures.map((p) => {
              const n = name(p);
              return (
                <button key={p} type="button" className="ver-pic" data-path={p} aria-current={p === path ? 'true' : undefined} onClick={() => setPath(p)}>
                  <strong>{n.name}</strong>
                  <span>{n.folder}</span>
                </button>
              );
            })
          )}
        </nav>
        <div className="ver-main">{right}</div>
      </div>
    </Screen>
  );
}

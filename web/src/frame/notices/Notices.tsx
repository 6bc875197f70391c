// The licence list of the settings screen's "notices" page.
import { useEffect, useState } from 'react';
import { translate } from '../../i18n/lang';
import { isWebAddress } from '../../platform';
import { openUrl } from '../core/window';
import { Loading, SearchField, ErrorLine } from '../kit3';
import { filterParts, noTextNote, parseLicenceFile, partId, toggleOpen, coreCount, type LicenceFile } from './list';

export function LicenceList() {
  const [file, setFile] = useState<LicenceFile | null | 'failed'>(null);
  const [query, setQuery] = useState('');
  const [open, setOpen] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    fetch('/third-party.json')
      .then((r) => (r.ok ? r.json() : Promise.reject(new Error(String(r.status)))))
      .then((v: unknown) => live && setFile(parseLicenceFile(v) ?? 'failed'))
      .catch(() => live && setFile('failed'));
    return () => {
      live = false;
    };
  }, []);

  if (file === 'failed')
    return (
      <ErrorLine className="look-error">
        {translate('ntc.failed')}
      </ErrorLine>
    );
  if (!file) return <Loading />;
  const shown = filterParts(file.parts, query);
  return (
    <div className="notices">
      <p className="notices-lede">{translate('ntc.lede', { parts: file.parts.length, npm: file.npm, core: coreCount(file) })}</p>
      <SearchField id="ntc-find" label={translate('ntc.find')} value={query} onChange={setQuery} />
      {shown.length === 0 ? (
        <p className="v3-empty">{translate('kh.noneShown')}</p>
      ) : (
        <ul className="notices-list">
          {shown.map((p) => {
            const id = partId(p);
            const isOpen = open === id;
            const note = noTextNote(p);
            return (
              <li key={id}>
                <button type="button" className="notices-row" aria-expanded={isOpen} onClick={() => setOpen((o) => toggleOpen(o, id))}>
                  <b translate="no">{p.name}</b> <small>{p.version}</small>{' '}
                  <small>
                    {p.licence} · {translate(p.kind === 'npm' ? 'ntc.k.npm' : `ntc.k.${p.kind}`)}
                  </small>
                </button>
                {isOpen && (
                  <div className="notices-open">
                    {isWebAddress(p.from) && (
                      <button type="button" className="link" onClick={() => openUrl(p.from).catch(() => { /* the core refuses only addresses the opener may not open, and only web addresses reach here */ })}>
                        {p.from}
                      </button>
                    )}
                    {p.texts.map((t) => (
                      <pre key={t.file} tabIndex={0} aria-label={t.file}>
                        {t.text}
                      </pre>
                    ))}
                    {note === 'mit' && (
                      <>
                        <p>{translate('ntc.mitNote')}</p>
                        <pre tabIndex={0}>{file.mit}</pre>
                      </>
                    )}
                    {note === 'none' && <p>{translate('ntc.noText')}</p>}
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

// The app's own panel windows: one kind of screen per window, chosen by the page's query.
import { useEffect, useState } from 'react';
import { invoke, listen } from '../../platform';
import { translate } from '../../i18n/lang';
import { applyTheme, applyComfort, storedComfort } from '../../frame/Looks';
import { startStudio } from '../../frame/start';
import { useLanguage } from '../../frame/useLanguage';
import { wait_for_saves } from '../../frame/saves';
import { useStudio } from '../../frame/kit3';

export const OWN_KINDS = ['easel', 'crit', 'handin', 'wall', 'timetable'] as const;

/** The easel's id is used only when it is a plain short name. */
export function ownEaselId(params: URLSearchParams): string {
  const id = params.get('id') ?? '';
  return /^[A-Za-z0-9_-]{1,64}$/.test(id) ? id : '';
}

export function OwnApp({ params }: { params?: URLSearchParams }) {
  useLanguage();
  const [error, setError] = useState('');
  const signedIn = useStudio((s) => s.signedIn);
  const kind = params?.get('own') ?? '';

  useEffect(() => {
    applyTheme();
    applyComfort(storedComfort());
    const off = listen('own-flush', () => {
      void wait_for_saves({ cap: 3500 }).then(() => invoke('own_flushed').catch(() => {}));
    });
    startStudio().catch((err: unknown) => setError(err instanceof Error ? err.message : String(err)));
    return () => void off.then((f) => f(), () => {});
  }, []);

  if (error) return <p className="app-line" role="alert">{translate('app.cantStart', { e: error })}</p>;
  // The own windows' screens belong to their rooms; until they are here, or for a kind we do not know,
  // the window keeps its starting line.
  if (!signedIn || !(OWN_KINDS as readonly string[]).includes(kind)) return <p className="app-line">{translate('app.starting')}</p>;
  return <p className="app-line">{translate('app.starting')}</p>;
}

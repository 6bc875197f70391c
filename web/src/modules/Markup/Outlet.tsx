// The marked sheet of a room's tool named in the page's address (#markup=<room>/<tool>), opened over the shell
// page for the signed-in person, as the room opens it over a frozen tool.
import { lazy, Suspense, useEffect, useState } from 'react';
import { useStudio, ErrorLine } from '../../frame/kit3';

// The screen's code loads only when an address names a sheet, not with the frame at start.
const Markup = lazy(() => import('./Markup').then((m) => ({ default: m.Markup })));

function sheetInAddress(): { room: string; tool: string } | null {
  const m = /^#markup=([A-Za-z0-9-]{1,80})\/([A-Za-z0-9-]{1,40})$/.exec(location.hash);
  return m ? { room: m[1]!, tool: m[2]! } : null;
}

export function MarkupOutlet() {
  const user = useStudio((s) => (s.signedIn ? s.myUser : null));
  const [sheet, setSheet] = useState(sheetInAddress);
  const [error, setError] = useState('');
  useEffect(() => {
    const changed = () => setSheet(sheetInAddress());
    window.addEventListener('hashchange', changed);
    return () => window.removeEventListener('hashchange', changed);
  }, []);
  if (error)
    return (
      <ErrorLine className="app-line">
        {error}
      </ErrorLine>
    );
  if (!sheet || !user) return null;
  const close = () => {
    history.replaceState(null, '', location.pathname + location.search);
    setSheet(null);
  };
  return (
    <Suspense fallback={null}>
      <Markup key={`${sheet.room}/${sheet.tool}`} user={user} room={sheet.room} tool={sheet.tool} toolName={sheet.tool} close={close} error={setError} />
    </Suspense>
  );
}

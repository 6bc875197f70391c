// Pin for the studio walk: a sheet pinned to the course, for a brief or none and optionally on the class wall, or to
// a running charrette's wall. A blank picture is refused before anything is sent.
import { useEffect, useState } from 'react';
import { api, errorText } from '../../frame/apiCore';
import { Dialog } from '../../frame/kit3';
import { translate } from '../../i18n/lang';
import type { Call } from './AskLook';
import { LookFoot, type Saying } from './Said';
import { briefChoices, isBlankPicture, LOOKS_ERRORS, pinBody, type Brief, type CharrettePin, type Prepared } from './looks';

const callApi: Call = (p, o) => api(p, o);

export interface PinDialogProps {
  course: string;
  tool: string;
  source: string | null;
  title?: string;
  prepare(): Promise<Prepared>;
  close(): void;
  charrette?: CharrettePin;
  /** Said above the form (the sheet pins a page as it is, for instance). */
  warning?: string;
  /** The brief last worked on in the course. */
  brief?: Brief | null;
  /** Whether "Also show on the class wall" starts ticked. */
  wall?: boolean;
  call?: Call;
  blank?: (picture: string) => Promise<boolean>;
}

export function PinDialog({ course, tool, source, title: firstTitle = '', prepare, close, charrette, warning, brief = null, wall: firstWall = false, call = callApi, blank = isBlankPicture }: PinDialogProps) {
  const [title, setTitle] = useState(firstTitle);
  const [briefs, setBriefs] = useState<Brief[]>(brief ? [brief] : []);
  const [chosen, setChosen] = useState(brief?.id ?? '');
  const [wall, setWall] = useState(firstWall);
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState(false);
  const [said, setSaid] = useState<Saying>(null);

  useEffect(() => {
    if (charrette) return;
    let live = true;
    // A failed list leaves only the remembered brief.
    call(`/v1/wire/${encodeURIComponent(course)}`).then(
      (r) => live && setBriefs(briefChoices(r, brief)),
      () => { /* without the course's briefs the pin goes without one, as the dialog allows */ },
    );
    return () => void (live = false);
    // The remembered brief is read once, when the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [course, charrette, call]);

  const pin = async () => {
    setBusy(true);
    setSaid(null);
    try {
      const p = await prepare();
      if (await blank(p.picture)) {
        setSaid({ text: translate('pin.blank'), ok: false });
        return;
      }
      const b = briefs.find((x) => x.id === chosen) ?? null;
      await call(`/v1/courses/${encodeURIComponent(course)}/pins`, { method: 'POST', body: pinBody(title, p, tool, source, wall, b, charrette) });
      window.dispatchEvent(new Event('kelm-pins-changed'));
      setDone(true);
      setSaid({ text: translate(charrette ? 'live8.char.pinned' : 'pin.done'), ok: true });
    } catch (e) {
      setSaid({ text: errorText(e, LOOKS_ERRORS), ok: false });
    } finally {
      setBusy(false);
    }
  };

  const locked = busy || done;
  return (
    <Dialog title={translate(charrette ? 'looks.pinCharrette' : 'looks.pinTitle')} className="lk-pin">
      {warning && (
        <p className="set-note" data-look="warning">
          {warning}
        </p>
      )}
      {charrette && (
        <p className="lk-charrette">
          <b>{charrette.title}</b>
          {charrette.note ? ` · ${charrette.note}` : ''}
        </p>
      )}
      <label className="lk-field">
        {translate('looks.pinName')}
        <input type="text" value={title} maxLength={160} disabled={locked} onChange={(e) => setTitle(e.target.value)} data-look="title" />
      </label>
      {!charrette && (
        <>
          <label className="lk-field">
            {translate('looks.brief')}
            <select value={chosen} disabled={locked} onChange={(e) => setChosen(e.target.value)} data-look="brief">
              <option value="">{translate('looks.noBrief')}</option>
              {briefs.map((b) => (
                <option key={b.id} value={b.id}>
                  {b.title}
                </option>
              ))}
            </select>
          </label>
          <label className="trail-check">
            <input type="checkbox" checked={wall} disabled={locked} onChange={(e) => setWall(e.target.checked)} data-look="wall" /> {translate('looks.alsoWall')}
          </label>
        </>
      )}
      <LookFoot said={said} close={close} act="pin" label={translate('looks.pin')} disabled={locked || !title.trim()} run={() => void pin()} />
    </Dialog>
  );
}

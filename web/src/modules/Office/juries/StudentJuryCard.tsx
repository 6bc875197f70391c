// A student's own jury on their course page: where and when they present, their hand-in, whether captions follow
// their voice while they present, and their panel's notes once released. Not part of the Office.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { arr, dateText, obj, str, type Json } from '../model';
import { juries, juryError } from './api';
import { handinWords, studentJuries, timeText } from './rules';
import { ReceiptLine, Tag, type Receipt } from './parts';
import './juries.css';

export function StudentJuryCard({ course }: { course: string }) {
  const [rows, setRows] = useState<Json[]>([]);
  const [busy, setBusy] = useState(false);
  const [said, setSaid] = useState<Receipt>(null);
  const read = useCallback(async () => {
    try {
      setRows(studentJuries(await juries.mine(course), course));
    } catch {
      // The card is a side part of the course page: without an answer it is not shown.
      setRows([]);
    }
  }, [course]);
  useEffect(() => void read(), [read]);
  if (rows.length === 0) return null;

  const consent = async (jury: unknown, yes: boolean) => {
    setBusy(true);
    try {
      await juries.captions(jury, yes);
      await read();
      setSaid({ ok: true, t: translate(yes ? 'tt.j.sc.capOn' : 'tt.j.sc.capOff') });
    } catch (e) {
      setSaid({ ok: false, t: translate('tt.j.r.notDone'), s: juryError(e) });
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="jr-student" data-student-jury>
      {rows.map((j) => {
        const h = handinWords(j.handin);
        const receipt = str(obj(j.handin)?.receipt);
        const notes = arr<Json>(j.notes);
        return (
          <article key={String(j.jury)} className="jr-card" data-jury={String(j.jury)}>
            <h2>{translate('tt.j.sc.title')}</h2>
            <p>
              <strong>{[str(j.stage), str(j.grp)].filter(Boolean).join(' · ')}</strong>
            </p>
            {j.panel !== undefined && j.panel !== null && <p>{translate('tt.j.sc.where', { n: j.panel, room: str(j.room) || '—' })}</p>}
            <p data-when>{j.day ? translate('tt.j.sc.when', { day: dateText(str(j.day), true), from: timeText(j.from), to: timeText(j.to) }) : translate('tt.j.sc.whenLater')}</p>
            <p>
              <Tag tone={h.tone}>{h.t}</Tag> {receipt && <span className="jr-sum">{translate('tt.j.receipt', { r: receipt })}</span>}
            </p>
            <div className="jr-captions" data-captions={j.captions === true ? 'yes' : j.captions === false ? 'no' : 'unasked'}>
              <p>{translate('tt.j.sc.capQ')}</p>
              {j.captions === true && <p className="jr-hint">{translate('tt.j.sc.capOn')}</p>}
              {j.captions === false && <p className="jr-hint">{translate('tt.j.sc.capOff')}</p>}
              {j.captions !== true && (
                <Button kind="quiet" disabled={busy} onClick={() => void consent(j.jury, true)}>
                  {translate('tt.j.sc.capYes')}
                </Button>
              )}
              {j.captions !== false && (
                <Button kind="quiet" disabled={busy} onClick={() => void consent(j.jury, false)}>
                  {translate('tt.j.sc.capNo')}
                </Button>
              )}
            </div>
            {j.released === true ? (
              <div data-notes>
                <h3>{translate('tt.j.sc.notes')}</h3>
                {notes.length === 0 && <p className="jr-hint">{translate('tt.j.noNotesYet')}</p>}
                {notes.map((n, i) => (
                  <p key={i}>
                    {n.external ? translate('tt.j.extBy', { name: str(n.by) }) : str(n.by)}: {str(n.words)}
                  </p>
                ))}
              </div>
            ) : (
              <p className="jr-hint">{translate('tt.j.sc.notesLater')}</p>
            )}
            <p className="jr-foot">{translate('tt.j.noMarksShort')}</p>
          </article>
        );
      })}
      <ReceiptLine r={said} />
    </section>
  );
}

// Send to lab: a machine of one of the platform's labs, the Easel's outline or a file from this computer, and the
// job, sent the way that lab takes requests (an e-mail draft, its booking form in the browser, or its own system).
import './shelf.css';
import { useEffect, useState } from 'react';
import { openUrl } from '../../frame/core/window';
import { translate } from '../../i18n/lang';
import { useLanguage } from '../../frame/useLanguage';
import { Dialog, DialogFoot, useStudio, ErrorLine } from '../../frame/kit3';
import { api, errorText } from '../../frame/apiCore';
import { blobBase64 } from '../../frame/base64';
import { LAB_MAX_BYTES, labErrorText, labFormAddress, labMailBody, machineTakes, makeLabDraft, outlineFile, saveLabFile, type LabFile, type LabJob } from '../../frame/exports';
import { readLabs, type Lab, type Machine } from './labs';

export interface LabDialogProps {
  slug: string;
  courseTitle: string;
  /** The outline to send as SVG text, or null when there is nothing to send. */
  outline(): Promise<string | null>;
  close(): void;
}

type Source = 'outline' | 'file';

export function LabDialog({ slug, courseTitle, outline, close }: LabDialogProps) {
  useLanguage();
  const staff = useStudio((s) => s.staff);
  const [labs, setLabs] = useState<Lab[] | null>(null);
  const [me, setMe] = useState({ name: '', email: '' });
  const [problem, setProblem] = useState('');
  const [pick, setPick] = useState('');
  const [source, setSource] = useState<Source>('outline');
  const [file, setFile] = useState<LabFile | null>(null);
  const [fileNote, setFileNote] = useState('');
  const [material, setMaterial] = useState('');
  const [quantity, setQuantity] = useState(1);
  const [deadline, setDeadline] = useState('');
  const [size, setSize] = useState('');
  const [notes, setNotes] = useState('');
  const [busy, setBusy] = useState(false);
  const [done, setDone] = useState('');

  useEffect(() => {
    let live = true;
    api('/v1/labs').then(
      (answer) => {
        if (!live) return;
        const r = readLabs(answer);
        setLabs(r.labs);
        setMe(r.me);
      },
      (e) => live && setProblem(errorText(e)),
    );
    return () => void (live = false);
  }, []);

  const chosen = (() => {
    for (const lab of labs ?? []) for (const m of lab.machines) if (`${lab.id}/${m.id}` === pick) return { lab, machine: m };
    return null;
  })();

  useEffect(() => {
    if (source !== 'outline') return;
    let live = true;
    setFile(null);
    setFileNote('');
    void outline().then(
      (svg) => {
        if (!live) return;
        if (svg) setFile(outlineFile(slug, svg));
        else setFileNote(translate('lab.nothing'));
      },
      (e) => live && setFileNote(errorText(e)),
    );
    return () => void (live = false);
  }, [source, slug, outline]);

  const chooseFile = async (f: File | undefined) => {
    setFile(null);
    setFileNote('');
    if (!f) return;
    if (f.size > LAB_MAX_BYTES) return setFileNote(translate('lab.tooBig'));
    setFile({ name: f.name, mime: f.type || 'application/octet-stream', data: await blobBase64(f) });
  };

  const accepted = !!file && (!chosen || machineTakes(chosen.machine.accepts, file.name));
  const channel = chosen?.machine.channel ?? null;
  const canSend = !busy && !done && !!chosen && !!file && accepted;

  const send = async () => {
    if (!chosen || !file || !channel) return;
    const job: LabJob = { lab: chosen.lab.name, machine: chosen.machine.name, course: courseTitle, material, size, quantity, deadline, notes, me };
    setBusy(true);
    setProblem('');
    try {
      if (channel.type === 'email') {
        await makeLabDraft(channel.to, translate('lab.mailSubject', { machine: job.machine, course: courseTitle }), labMailBody(job, translate), file);
        setDone(translate('lab.draftMade'));
      } else if (channel.type === 'form') {
        const address = labFormAddress(channel.url, channel.fields, job);
        await saveLabFile(file.name, file.data);
        await openUrl(address);
        setDone(translate('lab.formOpened'));
      } else {
        const answer = await api<{ reference?: unknown; message?: unknown }>(`/v1/labs/${encodeURIComponent(chosen.lab.id)}/${encodeURIComponent(chosen.machine.id)}/send`, {
          method: 'POST',
          body: { course: courseTitle, file: { name: file.name, mime: file.mime, data: file.data }, material, size, quantity, deadline, notes },
        });
        const ref = typeof answer?.reference === 'string' && answer.reference ? answer.reference : '';
        setDone(ref ? translate('lab.sentRef', { ref }) : typeof answer?.message === 'string' && answer.message ? answer.message : translate('lab.sent'));
      }
    } catch (e) {
      setProblem(labErrorText(e));
    } finally {
      setBusy(false);
    }
  };

  const bookTime = () => {
    const room = chosen?.lab.room;
    if (!room) return;
    close();
    window.dispatchEvent(new CustomEvent('kelm-open-office-units', { detail: { place: 'rooms', unit: room.unit, room: room.slug } }));
  };

  return (
    <Dialog title={translate('lab.title')} className="lab-dialog">
      <div className="lab-body">
        {labs && labs.length === 0 && <p>{translate('lab.noLabs')}</p>}
        {labs && labs.length > 0 && (
          <>
            <label>
              <span>{translate('lab.fMachine')}</span>
              <select
                data-lab="machine"
                value={pick}
                onChange={(e) => {
                  setPick(e.target.value);
                  setMaterial('');
                }}
              >
                <option value="" />
                {labs.map((lab) => (
                  <optgroup key={lab.id} label={lab.place ? `${lab.name} · ${lab.place}` : lab.name}>
                    {lab.machines.map((m: Machine) => (
                      <option key={m.id} value={`${lab.id}/${m.id}`}>
                        {m.accepts.length ? `${m.name} (${m.accepts.join(', ')})` : m.name}
                      </option>
                    ))}
                  </optgroup>
                ))}
              </select>
            </label>
            <div className="lab-row" role="radiogroup">
              <label>
                <input type="radio" name="lab-source" data-lab="outline" checked={source === 'outline'} onChange={() => setSource('outline')} />
                {translate('lab.useOutline')}
              </label>
              <label>
                <input type="radio" name="lab-source" data-lab="own-file" checked={source === 'file'} onChange={() => setSource('file')} />
                {translate('lab.useFile')}
              </label>
            </div>
            {source === 'file' && <input type="file" data-lab="file" onChange={(e) => void chooseFile(e.target.files?.[0])} />}
            {(file || fileNote) && (
              <p data-lab="file-line">
                {file ? file.name : fileNote}
                {file && chosen && !accepted && ` - ${translate('lab.notAccepted', { list: chosen.machine.accepts.join(', ') })}`}
              </p>
            )}
            {chosen && (
              <>
                <label>
                  <span>{translate('lab.fMaterial')}</span>
                  {chosen.machine.materials.length ? (
                    <select data-lab="material" value={material} onChange={(e) => setMaterial(e.target.value)}>
                      <option value="" />
                      {chosen.machine.materials.map((m) => (
                        <option key={m}>{m}</option>
                      ))}
                    </select>
                  ) : (
                    <input data-lab="material" value={material} onChange={(e) => setMaterial(e.target.value)} />
                  )}
                </label>
                <div className="lab-row">
                  <label>
                    <span>{translate('lab.fQuantity')}</span>
                    <input type="number" min={1} max={100} data-lab="quantity" value={quantity} onChange={(e) => setQuantity(Math.min(100, Math.max(1, Math.round(Number(e.target.value) || 1))))} />
                  </label>
                  <label>
                    <span>{translate('lab.fDeadline')}</span>
                    <input type="date" data-lab="deadline" value={deadline} onChange={(e) => setDeadline(e.target.value)} />
                  </label>
                  <label>
                    <span>{translate('lab.fSize')}</span>
                    <input data-lab="size" value={size} placeholder={translate('lab.sizeHint')} onChange={(e) => setSize(e.target.value)} />
                  </label>
                </div>
                <label>
                  <span>{translate('lab.fNotes')}</span>
                  <textarea rows={2} data-lab="notes" value={notes} onChange={(e) => setNotes(e.target.value)} />
                </label>
                {channel && <p data-lab="how">{translate(`lab.how.${channel.type}`, { lab: chosen.lab.name })}</p>}
              </>
            )}
          </>
        )}
        {problem && (
          <ErrorLine data-lab="problem">
            {problem}
          </ErrorLine>
        )}
        {done && (
          <p role="status" data-lab="done">
            {done}
          </p>
        )}
      </div>
      <DialogFoot>
        {chosen?.lab.room && staff && (
          <button type="button" className="pane-btn" onClick={bookTime}>
            {translate('lab.bookTime')}
          </button>
        )}
        <button type="button" className="pane-btn" data-dismiss onClick={close}>
          {done ? translate('lab.done') : translate('common.cancel')}
        </button>
        <button type="button" className="primary" data-lab="send" disabled={!canSend} onClick={() => void send()}>
          {busy ? translate('lab.working') : translate(`lab.go.${channel?.type ?? 'email'}`)}
        </button>
      </DialogFoot>
    </Dialog>
  );
}

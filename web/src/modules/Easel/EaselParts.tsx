// The Easel's smaller parts: its menu, the side panel of what is on the page, playing a voice note and the hold-to-
// record button.
import { useEffect, useRef, useState } from 'react';
import { translate } from '../../i18n/lang';
import { emptyScene, type Layers } from '../../frame/sheet/scene';
import type { IdeasModel } from '../../frame/sheet/handles';
import { clock, startRecording, type Recording, type VoiceNote } from './voice';
import { marksKey } from './easelModel';
import { MenuItems } from '../../frame/menu/MenuItems';

export function EaselMenu({ items }: { items: { label: string; run: () => void }[] }) {
  const [open, setOpen] = useState(false);
  if (items.length === 0) return null;
  return (
    <div className="easel-menu">
      <button type="button" className="pane-btn" aria-haspopup="menu" aria-expanded={open} onClick={() => setOpen(!open)}>
        {translate('easel.menu')}
      </button>
      {open && (
        <div role="menu" className="easel-menu-list">
          <MenuItems items={items} close={() => setOpen(false)} />
        </div>
      )}
    </div>
  );
}

export function SidePanel({ layers, ideas, selectedVoice }: { layers: Layers; ideas?: IdeasModel; selectedVoice: VoiceNote | null }) {
  const marks = marksKey(layers);
  return (
    <aside className="easel-side" aria-label={translate('easel.onPage')}>
      <h2>{translate('easel.onPage')}</h2>
      {layers.clip !== null && (
        <p>
          <strong>{translate('easel.clip')}</strong> {layers.clip} <span className="easel-tag">{translate('easel.linksBack')}</span>
        </p>
      )}
      {layers.observe && (
        <p>
          <strong>{translate('easel.observe')}</strong> {translate('easel.observeNote')}
        </p>
      )}
      <p>
        <strong>{translate('easel.markup')}</strong> {translate(marks)}
      </p>
      <p className="easel-note">{translate('easel.knowsHow')}</p>
      {selectedVoice && <PlayNote note={selectedVoice} />}
      {ideas && (
        <>
          <h2>{translate('easel.ideas')}</h2>
          {ideas.list.length > 0 ? (
            <>
              <p>{translate('easel.trying', { list: ideas.list.map((i) => i.letter).join(', ') })}</p>
              <button type="button" className="pane-btn" onClick={() => ideas.sideBySide()}>
                {translate('easel.sideBySide')}
              </button>
            </>
          ) : (
            <>
              <p>{translate('easel.oneWay')}</p>
              <button type="button" className="pane-btn" onClick={() => ideas.branch(JSON.stringify(emptyScene()))}>
                {translate('easel.tryAnother')}
              </button>
            </>
          )}
        </>
      )}
    </aside>
  );
}

let playing: HTMLAudioElement | null = null;

function PlayNote({ note }: { note: VoiceNote }) {
  const [on, setOn] = useState(false);
  const audio = useRef<HTMLAudioElement | null>(null);
  useEffect(() => () => audio.current?.pause(), []);
  const toggle = () => {
    if (on) {
      audio.current?.pause();
      setOn(false);
      return;
    }
    playing?.pause();
    const a = new Audio(`data:${note.mime};base64,${note.data}`);
    audio.current = a;
    playing = a;
    a.onended = a.onpause = () => setOn(false);
    void a.play().then(() => setOn(true), () => setOn(false));
  };
  return (
    <button type="button" className="pane-btn" onClick={toggle}>
      {on ? translate('voice.stop') : translate('voice.play', { t: clock(note.secs) })}
    </button>
  );
}

export function VoiceButton({ onNote, onError }: { onNote(note: VoiceNote): void; onError(text: string): void }) {
  const [secs, setSecs] = useState<number | null>(null);
  const rec = useRef<Recording | null>(null);
  const starting = useRef(false);
  // Whether the button is still held: a press let go while the microphone is being asked for ends the recording
  // as soon as it starts (too short to keep), instead of leaving it running.
  const held = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      held.current = false;
      rec.current?.stop();
    };
  }, []);
  const begin = async () => {
    held.current = true;
    if (rec.current || starting.current) return;
    starting.current = true;
    try {
      const started = await startRecording(
        (t) => mounted.current && setSecs(t),
        (note) => {
          rec.current = null;
          if (!mounted.current) return;
          setSecs(null);
          if (note) onNote(note);
        },
      );
      rec.current = started;
      if (held.current) setSecs(0);
      else started.stop();
    } catch {
      if (mounted.current) onError(translate('voice.noMic'));
    } finally {
      starting.current = false;
    }
  };
  const end = () => {
    held.current = false;
    rec.current?.stop();
  };
  return (
    <button
      type="button"
      className="pane-btn easel-voice"
      aria-pressed={secs !== null}
      onPointerDown={() => void begin()}
      onPointerUp={end}
      onPointerLeave={end}
      onKeyDown={(e) => {
        if ((e.key === ' ' || e.key === 'Enter') && !e.repeat) {
          e.preventDefault();
          void begin();
        }
      }}
      onKeyUp={(e) => {
        if (e.key === ' ' || e.key === 'Enter') end();
      }}
    >
      {secs === null ? translate('voice.hold') : translate('voice.recording', { t: clock(secs) })}
    </button>
  );
}

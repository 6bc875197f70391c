// The compare view: two pictures side by side, faded, blinking, swiped or as a change picture.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import './versions.css';
import { translate } from '../../i18n/lang';
import { Pills, type Option, ErrorLine } from '../../frame/kit3';
import { shareText } from './compare';
import { changeImage } from './pictures';
import type { Side } from '../../frame/versionSource';

export type Mode = 'fade' | 'side' | 'blink' | 'changes' | 'swipe';
export type Look = 'versions' | 'pills';

const MODES: Record<Look, Mode[]> = {
  versions: ['fade', 'side', 'blink', 'changes', 'swipe'],
  pills: ['side', 'fade', 'swipe', 'blink', 'changes'],
};
const MODE_KEY: Record<Mode, string> = { fade: 'onion.fade', side: 'cmp.side', blink: 'onion.blink', changes: 'cmp.changes', swipe: 'onion.swipe' };
export const BLINK_MS = 700;

export type { Side };

export interface CompareViewProps {
  before: Side;
  after: Side;
  beforePicker?: ReactNode;
  afterPicker?: ReactNode;
  summary?: string;
  look?: Look;
}

/** The modes offered in a look, in their order; Fade is chosen first in both. */
export const modesOf = (look: Look) => MODES[look];

/** Change pictures already worked out, by the pair (each picture's address length and label). */
const changeCache = new Map<string, Promise<{ picture: string; share: number }>>();
const pairKey = (a: Side, b: Side) => `${a.picture?.length ?? 0}:${a.label}|${b.picture?.length ?? 0}:${b.label}`;

function useNatural(src: string | null): { w: number; h: number } | null {
  const [size, setSize] = useState<{ w: number; h: number } | null>(null);
  useEffect(() => {
    setSize(null);
    if (!src) return;
    let live = true;
    const img = new Image();
    img.onload = () => live && setSize({ w: img.naturalWidth, h: img.naturalHeight });
    img.src = src;
    return () => {
      live = false;
    };
  }, [src]);
  return size;
}

export function CompareView({ before, after, beforePicker, afterPicker, summary, look = 'pills' }: CompareViewProps) {
  const [mode, setMode] = useState<Mode>('fade');
  const [mix, setMix] = useState(50);
  const [shown, setShown] = useState(true);
  const [change, setChange] = useState<{ key: string; picture: string; share: number } | 'working' | 'failed' | null>(null);
  const pair = pairKey(before, after);
  const natB = useNatural(before.picture);
  const natA = useNatural(after.picture);
  const ready = !!before.picture && !!after.picture && !before.gone && !after.gone;

  useEffect(() => {
    if (mode !== 'blink') return;
    setShown(true);
    const t = setInterval(() => setShown((s) => !s), BLINK_MS);
    return () => clearInterval(t);
  }, [mode]);

  const pairRef = useRef(pair);
  pairRef.current = pair;
  useEffect(() => {
    if (mode !== 'changes' || !ready) return;
    let job = changeCache.get(pair);
    if (!job) {
      job = changeImage(before.picture!, after.picture!);
      changeCache.set(pair, job);
      job.catch(() => changeCache.delete(pair));
    }
    setChange('working');
    job.then(
      (r) => pairRef.current === pair && setChange({ key: pair, ...r }),
      () => pairRef.current === pair && setChange('failed'),
    );
  }, [mode, pair, ready, before.picture, after.picture]);

  const options: Option<Mode>[] = MODES[look].map((m) => ({ id: m, label: translate(MODE_KEY[m]) }));
  const sizesDiffer = natA && natB && (natA.w !== natB.w || natA.h !== natB.h);
  const help = mode === 'side' ? 'cmp.helpSide' : mode === 'changes' ? 'cmp.helpChanges' : 'onion.help';
  const changed = change && typeof change === 'object' && change.key === pair ? change : null;
  const line = [summary, mode === 'changes' && changed ? translate('cmp.changed', { pct: shareText(changed.share) }) : ''].filter(Boolean).join(' · ');

  let stage: ReactNode;
  if (before.gone || after.gone) stage = <p className="cmp-note">{translate('cmp.gone')}</p>;
  else if (!ready) stage = <p className="cmp-note" role="status">{translate('reel.loading')}</p>;
  else if (mode === 'side')
    stage = (
      <div className="cmp-side">
        {[
          [before, 'onion.before'],
          [after, 'onion.after'],
        ].map(([s, key]) => (
          <figure key={key as string}>
            <img src={(s as Side).picture!} alt={(s as Side).label} />
            <figcaption>
              {translate(key as string)} · {(s as Side).label}
            </figcaption>
          </figure>
        ))}
      </div>
    );
  else if (mode === 'changes')
    stage = changed ? (
      <img className="cmp-changes" data-share={changed.share} src={changed.picture} alt={translate('cmp.changes')} />
    ) : change === 'failed' ? (
      <ErrorLine className="cmp-note">
        {translate('cmp.failed')}
      </ErrorLine>
    ) : (
      <p className="cmp-note" role="status">
        {translate('cmp.working')}
      </p>
    );
  else
    stage = (
      <div className="cmp-stack">
        <img src={before.picture!} alt={before.label} />
        {mode === 'fade' && <img className="cmp-over" src={after.picture!} alt={after.label} style={{ opacity: mix / 100 }} />}
        {mode === 'swipe' && (
          <>
            <img className="cmp-over" src={after.picture!} alt={after.label} style={{ clipPath: `inset(0 ${100 - mix}% 0 0)` }} />
            <span className="cmp-line" style={{ left: `${mix}%` }} aria-hidden="true" />
          </>
        )}
        {mode === 'blink' && (
          <>
            <img className="cmp-over" src={after.picture!} alt={after.label} style={{ visibility: shown ? 'visible' : 'hidden' }} />
            <span className="cmp-chip">{translate(shown ? 'onion.after' : 'onion.before')}</span>
          </>
        )}
      </div>
    );

  return (
    <section className={`cmp cmp-${look}`} data-mode={mode} data-ready={ready && (mode !== 'changes' || !!changed) ? 'yes' : 'no'}>
      {(beforePicker || afterPicker) && (
        <div className="cmp-pickers">
          {beforePicker}
          {afterPicker}
        </div>
      )}
      <Pills label={translate('cmp.modes')} options={options} value={mode} onChange={setMode} className="cmp-modes" />
      {(mode === 'fade' || mode === 'swipe') && (
        <label className="cmp-mix">
          <span>{translate('onion.earlier')}</span>
          <input type="range" min={0} max={100} value={mix} aria-label={translate('cmp.mix')} onChange={(e) => setMix(Number(e.target.value))} />
          <span>{translate('onion.later')}</span>
        </label>
      )}
      <div className="cmp-stage">{stage}</div>
      {line && <p className="cmp-summary">{line}</p>}
      <p className="cmp-foot">{translate(sizesDiffer ? 'onion.sizes' : help)}</p>
    </section>
  );
}

// Display and comfort: how the studio looks and behaves for the person, each choice kept where it belongs.
import { useState } from 'react';
import './display.css';
import { translate } from '../../i18n/lang';
import { Pills, Said } from '../../frame/kit3';
import { isMac } from '../../platform';
import { applyComfort, applyTheme, comfortTheme, saveComfort, storedComfort, storedTheme, storeComfort, TEXT_SIZES, THEMES, type Comfort, type Theme } from '../../frame/Looks';
import { ACCENTS, accentColour, currentAccent, currentSee, currentTexture, SEES, setLooks, shapesOn, TEXTURES, type Accent, type See } from '../../boot/lookPrefs';
import { localTheme, previewScale, STARTS, themeComfort } from './choices';

const THEME_LABEL: Record<Theme, string> = { system: 'look.system', light: 'look.light', dark: 'look.dark', dim: 'lk.dim', contrast: 'lk.hcl', 'contrast-dark': 'lk.hcd' };
const FLAGS = ['focus', 'guide', 'plain', 'aloud'] as const;

function Choice<T extends string>({ label, note, options, value, onChange }: { label: string; note?: string; options: { id: T; label: string }[]; value: T; onChange: (v: T) => void }) {
  return (
    <div className="set-row">
      <span className="set-label">{label}</span>
      <Pills label={label} options={options} value={value} onChange={onChange} />
      {note && <p className="set-note">{note}</p>}
    </div>
  );
}

/** A choice whose options can be looked at before they are picked (pointer resting on one, or focus on it), and may
 * carry a colour swatch. */
function PeekChoice<T extends string>({ label, note, options, value, onChange, onPeek, swatch }: { label: string; note?: string; options: { id: T; label: string }[]; value: T; onChange: (v: T) => void; onPeek?: (v: T | null) => void; swatch?: (v: T) => string }) {
  return (
    <div className="set-row">
      <span className="set-label">{label}</span>
      <div role="group" aria-label={label} className="v3-pills">
        {options.map((o) => (
          <button
            key={o.id}
            type="button"
            aria-pressed={o.id === value}
            data-option={o.id}
            onClick={() => onChange(o.id)}
            onMouseEnter={() => onPeek?.(o.id)}
            onMouseLeave={() => onPeek?.(null)}
            onFocus={() => onPeek?.(o.id)}
            onBlur={() => onPeek?.(null)}
          >
            {swatch && <span className="cmf-swatch" aria-hidden="true" style={{ background: swatch(o.id) }} />}
            {o.id === value ? '✓ ' : ''}
            {o.label}
          </button>
        ))}
      </div>
      {note && <p className="set-note">{note}</p>}
    </div>
  );
}

/** Beside the form: a sample of a studio card drawn with the choices, at the text size looked at or chosen. */
function Preview({ size, chosenSize, accent, shapes }: { size: string; chosenSize: string; accent: Accent; shapes: boolean }) {
  return (
    <aside className="cmf-preview" aria-label={translate('cmf.preview')} data-preview-size={size}>
      <p className="set-gtitle">{translate('cmf.preview')}</p>
      <div className="cmf-sample" style={{ fontSize: `${previewScale(size, chosenSize)}em` }}>
        <small>{translate('cmf.pvKicker')}</small>
        <strong>{translate('cmf.pvTitle')}</strong>
        <p>{translate('cmf.pvText')}</p>
        <p className="cmf-pv-states">
          <span>{shapes ? '● ' : ''}{translate('cmf.pvDone')}</span>
          <span>{shapes ? '▲ ' : ''}{translate('cmf.pvLate')}</span>
        </p>
        <span className="cmf-pv-btn" style={{ background: accentColour(accent) }}>
          {translate('cmf.pvButton')}
        </span>
      </div>
      <p className="set-note">{translate('cmf.pvSize', { size: translate(`cmf.s.${size}`) })}</p>
    </aside>
  );
}

const onOff = () => [
  { id: 'off' as const, label: translate('cmf.off') },
  { id: 'on' as const, label: translate('cmf.on') },
];

export function Display({ signedIn, openStudio }: { signedIn: boolean; openStudio: () => void }) {
  const [comfort, setComfort] = useState<Comfort>(() => storedComfort() ?? {});
  const [theme, setTheme] = useState<Theme>(storedTheme);
  const [looks, setLooksState] = useState({ accent: currentAccent(), texture: currentTexture(), shapes: shapesOn(), see: currentSee() });
  const [error, setError] = useState('');
  const [peekSize, setPeekSize] = useState<string | null>(null);

  const change = (patch: Comfort) => {
    setComfort((c) => ({ ...c, ...patch }));
    setError('');
    if (!signedIn) {
      storeComfort({ ...(storedComfort() ?? {}), ...patch });
      return;
    }
    saveComfort(patch).then(
      (saved) => {
        setComfort(saved);
        applyComfort(saved);
      },
      () => setError(translate('cmf.notSaved')),
    );
  };
  const pickTheme = (t: Theme, extra: Comfort = {}) => {
    const kept = localTheme(t, signedIn);
    try {
      localStorage.setItem('kelm-theme', kept);
    } catch {
      // storage that cannot be written is ignored
    }
    setTheme(kept);
    applyTheme();
    if (signedIn) change({ ...extra, ...themeComfort(t) });
    else if (Object.keys(extra).length) change(extra);
  };
  const look = (patch: Partial<typeof looks>) => {
    setLooks(patch);
    setLooksState((l) => ({ ...l, ...patch }));
  };
  const shown: string = theme === 'system' ? (comfortTheme(comfort) ?? 'system') : theme;
  const v = (k: string, first: string) => (typeof comfort[k] === 'string' ? (comfort[k] as string) : first);
  const sees: See[] = isMac ? ['normal', 'mono'] : [...SEES];

  const size = v('size', 'standard');
  return (
    <div className="cmf-layout">
      <div className="display-form">
        {!signedIn && <p className="set-note">{translate('cmf.signedOut')}</p>}
        <section className="set-group">
          <h2 className="set-gtitle">{translate('lk.start')}</h2>
          <p className="set-note">{translate('yp.startSub')}</p>
          <div className="v3-btns">
            {STARTS.map((s) => (
              <button
                key={s.id}
                type="button"
                className="pane-btn"
                title={translate(`lk.p.${s.id}Note`)}
                onClick={() => {
                  look(s.looks);
                  pickTheme(s.theme, s.comfort);
                }}
              >
                {translate(`lk.p.${s.id}`)}
              </button>
            ))}
          </div>
        </section>
        <section className="set-group">
          <h2 className="set-gtitle">{translate('cmf.gSeeing')}</h2>
          <Choice label={translate('look.label')} note={translate('lk.themeNote')} options={THEMES.map((t) => ({ id: t, label: translate(THEME_LABEL[t]) }))} value={shown as Theme} onChange={(t) => pickTheme(t)} />
          <PeekChoice label={translate('lk.accent')} note={translate('lk.accentNote')} options={ACCENTS.map((a) => ({ id: a, label: translate(`lk.a.${a}`) }))} value={looks.accent} onChange={(accent) => look({ accent })} swatch={(a) => accentColour(a)} />
          <Choice label={translate('lk.texture')} note={translate('lk.textureNote')} options={TEXTURES.map((t) => ({ id: t, label: translate(`lk.t.${t}`) }))} value={looks.texture} onChange={(texture) => look({ texture })} />
          <PeekChoice
            label={translate('cmf.size')}
            note={translate('cmf.sizeNote')}
            options={TEXT_SIZES.map((s) => ({ id: s, label: translate(`cmf.s.${s}`) }))}
            value={size as (typeof TEXT_SIZES)[number]}
            onChange={(size) => {
              setPeekSize(null);
              change({ size });
            }}
            onPeek={setPeekSize}
          />
          <Choice label={translate('lk.shapes')} note={translate('lk.shapesNote')} options={onOff()} value={looks.shapes ? 'on' : 'off'} onChange={(x) => look({ shapes: x === 'on' })} />
          <Choice label={translate('lk.see')} note={translate(isMac ? 'lk.seeNoteMac' : 'lk.seeNote')} options={sees.map((s) => ({ id: s, label: translate(`lk.see.${s}`) }))} value={looks.see} onChange={(see) => look({ see })} />
        </section>
        <section className="set-group">
          <h2 className="set-gtitle">{translate('cmf.gReading')}</h2>
          <Choice label={translate('cmf.reading')} options={[{ id: 'standard', label: translate('cmf.s.standard') }, { id: 'easy', label: translate('cmf.easy') }]} value={v('reading', 'standard')} onChange={(reading) => change({ reading })} />
          {signedIn && FLAGS.map((f) => <Choice key={f} label={translate(`cmf.${f}`)} note={translate(`cmf.${f}Note`)} options={onOff()} value={v(f, 'off') as 'on' | 'off'} onChange={(x) => change({ [f]: x })} />)}
          <div className="set-row" data-row="language">
            <span className="set-label">{translate('home.language')}</span>
            <button type="button" className="page-back" onClick={openStudio}>
              {translate('yp.langUnder')} ›
            </button>
            <p className="set-note">{translate('yp.langNote')}</p>
          </div>
        </section>
        <section className="set-group">
          <h2 className="set-gtitle">{translate('cmf.gTime')}</h2>
          <Choice label={translate('cmf.motion')} note={translate('cmf.motionNote')} options={[{ id: 'auto', label: translate('look.system') }, { id: 'calm', label: translate('cmf.calm') }]} value={v('motion', 'auto')} onChange={(motion) => change({ motion })} />
          {signedIn && (
            <>
              <Choice label={translate('cmf.time')} options={[{ id: 'standard', label: translate('cmf.s.standard') }, { id: 'more', label: translate('cmf.more') }]} value={v('time', 'standard')} onChange={(time) => change({ time })} />
              <Choice label={translate('cmf.captions')} options={onOff()} value={v('captions', 'off') as 'on' | 'off'} onChange={(captions) => change({ captions })} />
            </>
          )}
        </section>
        {error && <Said ok={false}>{error}</Said>}
        <p className="set-note">{translate('cmf.never')}</p>
      </div>
      <Preview size={peekSize ?? size} chosenSize={size} accent={looks.accent} shapes={looks.shapes} />
    </div>
  );
}

// Display and comfort: how the studio looks and behaves for the person, each choice kept where it belongs.
import { useState } from 'react';
import { translate } from '../../i18n/lang';
import { Pills, Said } from '../../frame/kit3';
import { isMac } from '../../platform';
import { applyComfort, applyTheme, comfortTheme, saveComfort, storedComfort, storedTheme, storeComfort, TEXT_SIZES, THEMES, type Comfort, type Theme } from '../../frame/Looks';
import { ACCENTS, currentAccent, currentSee, currentTexture, SEES, setLooks, shapesOn, TEXTURES, type See } from '../../boot/lookPrefs';
import { localTheme, STARTS, themeComfort } from './choices';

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

const onOff = () => [
  { id: 'off' as const, label: translate('cmf.off') },
  { id: 'on' as const, label: translate('cmf.on') },
];

export function Display({ signedIn }: { signedIn: boolean }) {
  const [comfort, setComfort] = useState<Comfort>(() => storedComfort() ?? {});
  const [theme, setTheme] = useState<Theme>(storedTheme);
  const [looks, setLooksState] = useState({ accent: currentAccent(), texture: currentTexture(), shapes: shapesOn(), see: currentSee() });
  const [error, setError] = useState('');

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

  return (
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
        <Choice label={translate('lk.accent')} note={translate('lk.accentNote')} options={ACCENTS.map((a) => ({ id: a, label: translate(`lk.a.${a}`) }))} value={looks.accent} onChange={(accent) => look({ accent })} />
        <Choice label={translate('lk.texture')} note={translate('lk.textureNote')} options={TEXTURES.map((t) => ({ id: t, label: translate(`lk.t.${t}`) }))} value={looks.texture} onChange={(texture) => look({ texture })} />
        <Choice label={translate('cmf.size')} note={translate('cmf.sizeNote')} options={TEXT_SIZES.map((s) => ({ id: s, label: translate(`cmf.s.${s}`) }))} value={v('size', 'standard') as (typeof TEXT_SIZES)[number]} onChange={(size) => change({ size })} />
        <Choice label={translate('lk.shapes')} note={translate('lk.shapesNote')} options={onOff()} value={looks.shapes ? 'on' : 'off'} onChange={(x) => look({ shapes: x === 'on' })} />
        <Choice label={translate('lk.see')} note={translate(isMac ? 'lk.seeNoteMac' : 'lk.seeNote')} options={sees.map((s) => ({ id: s, label: translate(`lk.see.${s}`) }))} value={looks.see} onChange={(see) => look({ see })} />
      </section>
      <section className="set-group">
        <h2 className="set-gtitle">{translate('cmf.gReading')}</h2>
        <Choice label={translate('cmf.reading')} options={[{ id: 'standard', label: translate('cmf.s.standard') }, { id: 'easy', label: translate('cmf.easy') }]} value={v('reading', 'standard')} onChange={(reading) => change({ reading })} />
        {signedIn && FLAGS.map((f) => <Choice key={f} label={translate(`cmf.${f}`)} note={translate(`cmf.${f}Note`)} options={onOff()} value={v(f, 'off') as 'on' | 'off'} onChange={(x) => change({ [f]: x })} />)}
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
  );
}

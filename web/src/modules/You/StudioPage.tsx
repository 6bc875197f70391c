// The You page's Studio sub-page: the language, the sidebar, the sketchbook and presence.
import { useEffect, useState } from 'react';
import { languageOptions, translate, type LanguageId } from '../../i18n/lang';
import { Pills, studioStore, useStudio } from '../../frame/kit3';
import { Page } from '../../frame/Page';
import { go } from '../../frame/nav';
import { changeLanguage } from '../../frame/start';
import { setSketchbook } from '../../frame/core/studio';
import { presenceKey, readPresence, type Presence } from './rules';
import { useSideMode } from './youHooks';
import { Row, youBack } from './youParts';

function SidebarRow() {
  const side = useSideMode();
  return (
    <Row label={translate('sp.label')} note={translate('sp.noteArc')}>
      <Pills
        label={translate('sp.label')}
        options={[
          { id: 'full', label: translate('sp.full') },
          { id: 'hidden', label: translate('sp.hidden') },
        ]}
        value={side}
        onChange={(v) => window.dispatchEvent(new CustomEvent('kelm-side-set', { detail: v }))}
      />
    </Row>
  );
}

function SketchbookRow() {
  const on = useStudio((s) => s.sketchOn);
  const pick = (v: string) => {
    studioStore.set({ sketchOn: v === 'on' });
    // The core keeps the setting: one it refused puts the pills back on the setting that stands.
    setSketchbook(v === 'on').catch(() => studioStore.set({ sketchOn: v !== 'on' }));
  };
  return (
    <Row label={translate('home.sketchbook')} note={translate(on ? 'home.sketchNoteOn' : 'home.sketchNoteOff')}>
      <Pills
        label={translate('home.sketchbook')}
        options={[
          { id: 'on', label: translate('home.sketchOn') },
          { id: 'off', label: translate('home.sketchOff') },
        ]}
        value={on ? 'on' : 'off'}
        onChange={pick}
      />
    </Row>
  );
}

const PRESENCE_NOTES: Record<Presence, string> = { off: 'studio7.presOff', count: 'studio7.presCount', name: 'studio7.presName' };

function PresenceRow({ env }: { env: string }) {
  const who = useStudio((s) => s.presenceWho);
  const [choice, setChoice] = useState<Presence>(() => (who ? readPresence(env, who) : 'off'));
  useEffect(() => setChoice(who ? readPresence(env, who) : 'off'), [env, who]);
  const pick = (v: Presence) => {
    // Without the person's presence identity there is nothing to keep the choice under.
    if (!who) return;
    setChoice(v);
    try {
      localStorage.setItem(presenceKey(env, who), v);
    } catch {
      // kept for this page only
    }
  };
  return (
    <Row label={translate('pres.label')} note={translate(PRESENCE_NOTES[choice])}>
      <Pills
        label={translate('pres.label')}
        options={[
          { id: 'off', label: translate('pres.off') },
          { id: 'count', label: translate('pres.count') },
          { id: 'name', label: translate('pres.name') },
        ]}
        value={choice}
        onChange={pick}
      />
    </Row>
  );
}

export function StudioPage() {
  const state = useStudio((s) => s.state);
  const lang = useStudio((s) => s.lang);
  const signedIn = useStudio((s) => s.signedIn);
  return (
    <Page title={translate('set.s.studio')} sub={translate('yp.studioHead')} back={youBack()}>
      <Row label={translate('set.language')} note={translate('home.langDraft') || translate('yp.langApp')}>
        <Pills
          label={translate('set.language')}
          options={languageOptions(state?.environment === 'dev').map((o) => ({ id: o.id, label: o.name, lang: o.id }))}
          value={lang as LanguageId}
          onChange={(id) => void changeLanguage(id)}
        />
      </Row>
      <SidebarRow />
      {signedIn && <SketchbookRow />}
      {signedIn && <PresenceRow env={typeof state?.environment === 'string' ? state.environment : ''} />}
      <button type="button" className="page-back" onClick={() => go({ kind: 'you', page: 'display' })}>
        {translate('set.s.display')} ›
      </button>
    </Page>
  );
}

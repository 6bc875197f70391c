// Ask in the frame: the joining cover while the person has not joined, and the course the quick question asks.
import { useEffect, useState } from 'react';
import { loadConsentState, type ConsentState } from './consent';
import { JoinCover } from './askParts/JoinCover';
import { studioStore, useStudio, type View } from './kit3';
import { signOut } from './shell';
import { go } from './nav';
import { translate, translateCount } from '../i18n/lang';

/** The course in front: the lesson room's or the course page's. */
export function courseInFront(view: View): string | null {
  if ((view.kind === 'room' || view.kind === 'course') && typeof view.slug === 'string' && view.slug) return view.slug;
  return null;
}

function coverNativeViews(open: boolean): void {
  window.dispatchEvent(new CustomEvent('kelm-overlay', { detail: { src: 'join-cover', open } }));
}

/**
 * Loads the consent state while signed in, again on "kelm-inbox" and when the window gains focus; only the newest
 * answer counts, so a late load never undoes a join.
 */
export function useConsentState(signedIn: boolean): [ConsentState | null, (s: ConsentState) => void] {
  const [state, setState] = useState<ConsentState | null>(null);
  const [seq] = useState(() => ({ n: 0 }));
  useEffect(() => {
    if (!signedIn) {
      seq.n++;
      setState(null);
      return;
    }
    const load = () => {
      const n = ++seq.n;
      loadConsentState().then(
        (s) => {
          if (n !== seq.n) return;
          setState(s);
          studioStore.set({ consent: s });
        },
        () => { /* the consent state stays as last read; the next change or opening reads it again */ },
      );
    };
    load();
    window.addEventListener('kelm-inbox', load);
    window.addEventListener('focus', load);
    return () => {
      seq.n++;
      window.removeEventListener('kelm-inbox', load);
      window.removeEventListener('focus', load);
    };
  }, [signedIn, seq]);
  const replace = (s: ConsentState) => {
    seq.n++;
    setState(s);
    studioStore.set({ consent: s });
  };
  return [state, replace];
}

export function ConsentCover() {
  const signedIn = useStudio((s) => s.signedIn);
  const [state, setState] = useConsentState(signedIn);
  // Only words to join by can be agreed to; without them the cover would hold the person with no way past.
  const covering = signedIn && !!state && !state.joined && state.join !== null;
  useEffect(() => {
    if (!covering) return;
    coverNativeViews(true);
    return () => coverNativeViews(false);
  }, [covering]);
  if (!covering) return null;
  // Not now is the studio's own sign-out, which on a shared computer signs out everywhere.
  return <JoinCover state={state} onJoined={setState} onNotNow={() => void signOut().catch(() => { /* a sign-out that fails leaves the person signed in, which the cover then shows again */ })} />;
}

/** Home's line about consent questions waiting for the person's answer, with the way to My consents. */
export function ConsentWaiting() {
  const state = useStudio((s) => s.consent) as ConsentState | null;
  const n = state?.waiting ?? 0;
  if (!(n > 0)) return null;
  return (
    <div className="v3-band" role="status" data-card="consents">
      <span>{translateCount('cs.waiting', n, { n })}</span>
      <button type="button" className="pane-btn" onClick={() => go({ kind: 'you', page: 'consents' })}>
        {translate('cs.mine')}
      </button>
    </div>
  );
}

// The frame's memory of the last view, per environment and person, restored at most once per page session.
import { useEffect, useRef } from 'react';
import { navStore, useNav, useStudio } from '../../frame/kit3';
import { reopen } from '../../frame/nav';
import { firstRestore, isHomeView, lastViewKey, saveLastView, storedLastView } from '../../frame/lastView';

const local = () => (typeof localStorage === 'undefined' ? null : localStorage);
const session = () => (typeof sessionStorage === 'undefined' ? null : sessionStorage);

export function useLastView(): void {
  const view = useNav((s) => s.view);
  const signedIn = useStudio((s) => s.signedIn);
  const user = useStudio((s) => s.myUser);
  const shared = useStudio((s) => s.sharedPC);
  const env = useStudio((s) => (typeof s.state?.environment === 'string' ? s.state.environment : null));
  const decided = useRef(false);

  useEffect(() => {
    if (!signedIn) {
      decided.current = false;
      return;
    }
    if (decided.current || !user || !env) return;
    decided.current = true;
    if (shared || !isHomeView(navStore.get().view) || !firstRestore(session())) return;
    const v = storedLastView(local(), lastViewKey(env, user));
    if (v) reopen(v);
  }, [signedIn, user, env, shared]);

  useEffect(() => {
    if (!signedIn || !user || !env || shared || !decided.current) return;
    saveLastView(local(), lastViewKey(env, user), view);
  }, [view, signedIn, user, env, shared]);
}

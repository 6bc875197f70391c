// The AI map screens' link to the AI-help store: read on opening, read again after the term is brought in step.
import { useEffect, useState } from 'react';
import { api } from '../../frame/apiCore';
import { studioStore } from '../../frame/kit3';
import { aihelpForgetSeen, aihelpMapSave, aihelpRead, aihelpTerm } from '../../frame/core/aihelp';
import { emptyStore, mapErrorText, readHelpStore, syncTermEnd, type HelpStore, type HelpStoreCore } from './aimap';

export interface LinkDeps {
  core?: HelpStoreCore;
  user?: string;
}

const helpClient: HelpStoreCore = { aihelpRead, aihelpTerm, aihelpMapSave, aihelpForgetSeen, api: (path) => api(path) };
const callOf = (deps?: LinkDeps): HelpStoreCore => deps?.core ?? helpClient;

/** The store link: the AI-help store read on opening, read again after the term is brought in step. */
export function useHelpStore(deps?: LinkDeps) {
  const call = callOf(deps);
  const [store, setStore] = useState<HelpStore | null>(null);
  const [error, setError] = useState<string | null>(null);
  const read = async () => {
    try {
      setStore(readHelpStore(await call.aihelpRead()));
    } catch (e) {
      setError(mapErrorText(e));
      setStore(emptyStore());
    }
  };
  useEffect(() => {
    let live = true;
    void (async () => {
      await read();
      if (!live) return;
      await syncTermEnd(call, deps?.user ?? studioStore.get().myName ?? '');
      if (live) await read();
    })();
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  return { store, setStore, error, setError, read, call };
}

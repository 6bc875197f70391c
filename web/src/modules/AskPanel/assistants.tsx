// A course's assistants as the panels load them, and the line that says where the list stands.
import { useEffect, useState } from 'react';
import { askErrorWords, courseAssistants, type Assistant } from '../../frame/ask';
import { translate } from '../../i18n/lang';
import { ErrorLine } from '../../frame/kit3';

export type Listed = { state: 'loading' } | { state: 'failed'; error: string } | { state: 'ready'; assistants: Assistant[]; hostedBy: string | null };

export function useAssistants(slug: string | null): Listed {
  const [listed, setListed] = useState<Listed>({ state: 'loading' });
  useEffect(() => {
    if (!slug) return;
    let gone = false;
    setListed({ state: 'loading' });
    courseAssistants(slug).then(
      (a) => !gone && setListed({ state: 'ready', assistants: a.assistants, hostedBy: a.hostedBy }),
      (e) => !gone && setListed({ state: 'failed', error: askErrorWords(e) }),
    );
    return () => {
      gone = true;
    };
  }, [slug]);
  return listed;
}

export function ListedLine({ listed, none }: { listed: Listed; none: boolean }) {
  if (listed.state === 'loading') return <p role="status">{translate('ask.loading')}</p>;
  if (listed.state === 'failed') return <ErrorLine>{listed.error}</ErrorLine>;
  return none ? <p>{translate('ask.none')}</p> : null;
}

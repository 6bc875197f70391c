// The wire: the inbox, a course's wire, thing pages and held feedback, the Reviews screen; and the translation of
// server texts.
import { go } from '../../frame/nav';
import { handinsView } from './Reviews';
import { loadWords } from '../../i18n/lang';

// The family's words are in before any of its screens draws.
await loadWords('proof');


export { WireView, InboxView } from './Wire';
export { ThingPage } from './ThingPage';
export { isTodo, readInbox, type InboxItem } from './inbox';
export { ReviewsScreen, HandinWindow, handinsView } from './Reviews';

// Other screens ask for the Reviews screen, or one brief's hand-ins in it, by the in-page event "kelm-teach-at".
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-teach-at', (e) => {
    const d = (e as CustomEvent<unknown>).detail as Record<string, unknown> | null;
    if (!d || d.screen !== 't-reviews') return;
    if (d.page === 'handins' && typeof d.course === 'string' && (typeof d.brief === 'number' || typeof d.brief === 'string')) go(handinsView(d.course, Number(d.brief)));
    else go({ kind: 'place', id: 't-reviews' });
  });
}

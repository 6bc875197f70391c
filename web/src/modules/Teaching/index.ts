// The teaching area: Today, Classes and Courses, the course pulse, terms and teaching weeks, the front room's parts.
import './teaching.css';
import { go, TEACH_PLACES } from '../../frame/nav';
import { studioStore } from '../../frame/kit3';
import { pulse } from '../../frame/pulse';
import { forgetTerms } from './terms';
import { forgetCourseData } from './data';

export { TeachPlace, TeachToday, TeachClasses, TeachCourses } from './Teaching';
export { FrontRoomCards, FrontRoomLoading, HomeFrontRoom, WeekLine, type FrontRoomProps } from './FrontRoom';
export { forgetTerms, termList, termOf, termsNow, weekOf, weeksIn, type Term } from './terms';
export { greeting, weekLine, briefKeyLine, replyItem, forYouLine, comingLines } from './frontRoom';
// The Reviews screen (with the wire) reads the waiting counts and opens class pages
export { waitingOf } from './today';
export { classView } from './ClassPage';

export { TEACH_PLACES };

// Other parts of the page (and the studio's own tests) ask for a teaching place by event, as they ask for a room.
if (typeof window !== 'undefined') {
  window.addEventListener('kelm-open-teaching', (e) => {
    const place = (e as CustomEvent<unknown>).detail;
    if (typeof place === 'string' && TEACH_PLACES.includes(place)) go({ kind: 'place', id: place });
  });
}

// What the area keeps in memory belongs to the signed-in person: it goes at sign-out.
let wasSignedIn = studioStore.get().signedIn;
studioStore.subscribe(() => {
  const now = studioStore.get().signedIn;
  if (wasSignedIn && !now) {
    pulse.reset();
    forgetTerms();
    forgetCourseData();
  }
  wasSignedIn = now;
});

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    HomeFrontRoom: typeof import('./FrontRoom').HomeFrontRoom;
  }
}

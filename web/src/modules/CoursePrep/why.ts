// The why lines: the teaching principles an element rests on, shown when the person has switched why mode on.
import { useSyncExternalStore } from 'react';
import { currentLanguage, translate } from '../../i18n/lang';

interface Principle {
  name: [en: string, hi: string];
  why: [en: string, hi: string];
  sources: string;
}

export const PRINCIPLES: Record<string, Principle> = {
  align: { name: ['Constructive alignment', 'रचनात्मक संरेखण'], why: ['Outcomes, evidence and activities that match let students see what counts.', 'परिणाम, प्रमाण और गतिविधियाँ मेल खाएँ तो विद्यार्थी देख पाते हैं कि क्या मायने रखता है।'], sources: 'Biggs 1996; Biggs & Tang 2011' },
  levels: { name: ['Levels of thinking', 'सोच के स्तर'], why: ['Asking for the level an outcome names is the only way to see it reached.', 'परिणाम जिस स्तर को कहता है, वही माँगने से पता चलता है कि वह हासिल हुआ।'], sources: 'Anderson & Krathwohl 2001' },
  retrieval: { name: ['Retrieval practice', 'पुनःस्मरण अभ्यास'], why: ['Recalling from memory makes learning last longer than reading again.', 'स्मृति से याद करना दोबारा पढ़ने से अधिक टिकाऊ सीख देता है।'], sources: 'Roediger & Karpicke 2006' },
  selfexp: { name: ['Self-explanation', 'स्व-व्याख्या'], why: ['Pausing to explain in one’s own words ties new ideas to what is known.', 'रुककर अपने शब्दों में समझाना नए विचारों को पहले के ज्ञान से जोड़ता है।'], sources: 'Chi et al. 1994' },
  feedback: { name: ['Feedback', 'प्रतिक्रिया'], why: ['Timely, specific feedback tells students what to change next.', 'समय पर और ठोस प्रतिक्रिया बताती है कि आगे क्या बदलना है।'], sources: 'Hattie & Timperley 2007' },
  load: { name: ['Cognitive load', 'संज्ञानात्मक भार'], why: ['Less at once, clearly ordered, leaves room for thinking.', 'एक साथ कम और साफ़ क्रम सोचने की जगह छोड़ता है।'], sources: 'Sweller 1988' },
  access: { name: ['Access for all', 'सबके लिए पहुँच'], why: ['Text, captions and plain words let every student take part.', 'पाठ, कैप्शन और सरल शब्द हर विद्यार्थी को भाग लेने देते हैं।'], sources: 'CAST UDL 2018; WCAG 2.2' },
  clarity: { name: ['Clarity', 'स्पष्टता'], why: ['Clear instructions and expectations cut the guesswork.', 'स्पष्ट निर्देश और अपेक्षाएँ अनुमान की ज़रूरत घटाते हैं।'], sources: 'OSCQR 4.0' },
  interaction: { name: ['Interaction', 'परस्पर संवाद'], why: ['Students learn more when they act with the material, the teacher and each other.', 'सामग्री, शिक्षक और एक-दूसरे के साथ काम करने से विद्यार्थी अधिक सीखते हैं।'], sources: 'Moore 1989' },
  crit: { name: ['The crit', 'क्रिट'], why: ['Talking work through in public builds judgement.', 'काम पर खुली चर्चा परख की समझ बनाती है।'], sources: 'Schön 1987' },
  community: { name: ['Community', 'समुदाय'], why: ['A class that knows each other asks and helps more.', 'जो कक्षा एक-दूसरे को जानती है, वह अधिक पूछती और मदद करती है।'], sources: 'Garrison et al. 2000' },
  licences: { name: ['Open licences', 'खुले लाइसेंस'], why: ['Clear credit and licences let work be reused fairly.', 'स्पष्ट श्रेय और लाइसेंस से काम का उचित पुनः उपयोग होता है।'], sources: 'Creative Commons' },
  workload: { name: ['Workload', 'कार्यभार'], why: ['Work that fits the credits keeps students well.', 'क्रेडिट के अनुरूप काम विद्यार्थियों को स्वस्थ रखता है।'], sources: 'UGC credit norms; NCrF 2023' },
  cycle: { name: ['The studio cycle', 'स्टूडियो चक्र'], why: ['Brief, draft, crit and revise in turn make design thinking visible.', 'ब्रीफ़, मसौदा, क्रिट और संशोधन बारी-बारी से डिज़ाइन सोच को दिखाते हैं।'], sources: 'Schön 1985' },
  peer: { name: ['Peer review', 'सहपाठी समीक्षा'], why: ['Judging others’ work sharpens one’s own.', 'दूसरों के काम को परखना अपनी परख को तेज़ करता है।'], sources: 'Nicol et al. 2014' },
};

export const WHY_KEY = 'kelm-why-mode';
export const WHY_EVENT = 'kelm-why-mode';

export function whyMode(): boolean {
  try {
    return localStorage.getItem(WHY_KEY) === '1';
  } catch {
    return false;
  }
}

export function setWhyMode(on: boolean): void {
  try {
    localStorage.setItem(WHY_KEY, on ? '1' : '0');
  } catch {
    // a page without storage keeps the mode for this event only
  }
  window.dispatchEvent(new CustomEvent(WHY_EVENT, { detail: on }));
}

const subscribe = (fn: () => void) => {
  window.addEventListener(WHY_EVENT, fn);
  return () => window.removeEventListener(WHY_EVENT, fn);
};
export const useWhyMode = () => useSyncExternalStore(subscribe, whyMode);

/** The line of a principle, or null when the mode is off or the principle is unknown. */
export function whyLine(id: string, on = whyMode(), hindi = currentLanguage() === 'hi'): string | null {
  const p = PRINCIPLES[id];
  if (!on || !p) return null;
  const i = hindi ? 1 : 0;
  return translate('why.label', { name: p.name[i], why: p.why[i], sources: p.sources });
}

const OSCQR: [number[], string][] = [
  [[9, 31, 44, 45, 46], 'align'],
  [[30], 'levels'],
  [[47], 'retrieval'],
  [[50], 'feedback'],
  [[32, 33], 'licences'],
  [[42], 'crit'],
  [[41, 43], 'community'],
  [[29, 38, 39, 40], 'interaction'],
  [[15, 18, 22, 25, 26, 34, 35, 36, 37], 'access'],
];
const INDIA: Record<string, string> = { 'in-cos': 'align', 'in-split': 'align', 'in-credits': 'workload', 'in-transcripts': 'access', 'in-languages': 'access', 'in-weekly': 'retrieval', 'in-components': 'interaction', 'in-difficulty': 'levels' };

/** The principle a review standard rests on. */
export function standardPrinciple(std: string): string {
  if (std in INDIA) return INDIA[std]!;
  const m = /^oscqr-(\d+)$/.exec(std);
  if (!m) return 'clarity';
  const num = Number(m[1]);
  for (const [nums, p] of OSCQR) if (nums.includes(num)) return p;
  if (num >= 16 && num <= 28 && num !== 19 && num !== 20) return 'load';
  return 'clarity';
}

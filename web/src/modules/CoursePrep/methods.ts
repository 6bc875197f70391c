// The library of studio methods backward design offers for activities: the studio cycle and techniques with
// evidence. Fixed texts in English and Hindi; the page language picks Hindi for "hi", else English.
import type { Design } from './design';

type Two = [en: string, hi: string];
export type MethodGroup = 'cycle' | 'technique';

export interface Method {
  id: string;
  group: MethodGroup;
  name: Two;
  what: Two;
  evidence: Two;
  studio: Two;
}

const m = (id: string, group: MethodGroup, name: Two, what: Two, evidence: Two, studio: Two): Method => ({ id, group, name, what, evidence, studio });

export const METHODS: readonly Method[] = [
  m('orient', 'cycle', ['Orient', 'परिचय'], ['Show where the brief sits in the course and what good work looks like.', 'दिखाएँ कि ब्रीफ़ कोर्स में कहाँ है और अच्छा काम कैसा दिखता है।'], ['Advance organisers help students place new work (Ausubel 1960).', 'पूर्व संगठक विद्यार्थियों को नया काम सही जगह रखने में मदद करते हैं (Ausubel 1960)।'], ['The course page and the week line on Home.', 'कोर्स पेज और होम पर सप्ताह की पंक्ति।']),
  m('brief', 'cycle', ['Brief', 'ब्रीफ़'], ['A clear brief with its outcomes, constraints and criteria.', 'परिणामों, सीमाओं और मानदंडों के साथ एक स्पष्ट ब्रीफ़।'], ['Clear goals and criteria raise the quality of work (Hattie 2009).', 'स्पष्ट लक्ष्य और मानदंड काम की गुणवत्ता बढ़ाते हैं (Hattie 2009)।'], ['Briefs on the wire, with their rubric.', 'वायर पर ब्रीफ़, उनकी रूब्रिक के साथ।']),
  m('prepare', 'cycle', ['Prepare', 'तैयारी'], ['Readings, precedents and skills students need before they start.', 'शुरू करने से पहले ज़रूरी पाठ, उदाहरण और कौशल।'], ['Prior knowledge shapes what students can learn next (Ambrose et al. 2010).', 'पहले का ज्ञान तय करता है कि विद्यार्थी आगे क्या सीख सकते हैं (Ambrose et al. 2010)।'], ['Lessons, the precedent shelf and the sources list.', 'पाठ, उदाहरण शेल्फ़ और स्रोत सूची।']),
  m('draft-early', 'cycle', ['Draft early', 'जल्दी मसौदा'], ['A rough first version early, to have something to talk about.', 'जल्दी एक कच्चा पहला रूप, ताकि बात करने को कुछ हो।'], ['Early prototypes lead to better designs than one late attempt (Dow et al. 2010).', 'जल्दी बने प्रोटोटाइप एक देर वाले प्रयास से बेहतर डिज़ाइन देते हैं (Dow et al. 2010)।'], ['The Easel and pin-ups.', 'ईज़ल और पिन-अप।']),
  m('crit', 'cycle', ['Crit', 'क्रिट'], ['Work talked through in public with teachers and peers.', 'शिक्षकों और साथियों के साथ काम पर खुली चर्चा।'], ['Reflection-in-action grows in talk about the work (Schön 1987).', 'काम पर बातचीत से कर्म में चिंतन बढ़ता है (Schön 1987)।'], ['Crit rooms, the class wall and jury notes.', 'क्रिट रूम, कक्षा दीवार और जूरी नोट्स।']),
  m('revise', 'cycle', ['Revise', 'संशोधन'], ['Time and a reason to change the work after feedback.', 'प्रतिक्रिया के बाद काम बदलने का समय और कारण।'], ['Feedback helps only when students act on it (Sadler 1989).', 'प्रतिक्रिया तभी मदद करती है जब विद्यार्थी उस पर काम करें (Sadler 1989)।'], ['Versions of a work and the decision trail.', 'काम के संस्करण और निर्णय पथ।']),
  m('reflect', 'cycle', ['Reflect', 'चिंतन'], ['Students write what they did, why, and what they would change.', 'विद्यार्थी लिखते हैं कि उन्होंने क्या किया, क्यों, और क्या बदलेंगे।'], ['Structured reflection deepens learning from experience (Kolb 1984).', 'संरचित चिंतन अनुभव से सीख को गहरा करता है (Kolb 1984)।'], ['The companion week pages and the story.', 'साथी के सप्ताह पृष्ठ और कहानी।']),
  m('self-assess', 'cycle', ['Self-assess', 'स्व-मूल्यांकन'], ['Students judge their own work against the criteria before handing in.', 'विद्यार्थी जमा करने से पहले मानदंडों पर अपना काम परखते हैं।'], ['Self-assessment builds the judgement students need later (Boud 1995).', 'स्व-मूल्यांकन वह परख बनाता है जो आगे चाहिए (Boud 1995)।'], ['The hand-in form and the evidence pack.', 'जमा करने का फ़ॉर्म और प्रमाण पैक।']),
  m('fade', 'cycle', ['Fade', 'सहारा घटाना'], ['Less scaffolding brief by brief, until students lead their own process.', 'हर ब्रीफ़ के साथ कम सहारा, जब तक विद्यार्थी अपनी प्रक्रिया खुद न चलाएँ।'], ['Fading support moves learners towards independence (Collins et al. 1989).', 'सहारा घटाने से शिक्षार्थी आत्मनिर्भर बनते हैं (Collins et al. 1989)।'], ['Briefs across the term, with fewer steps given.', 'पूरे सत्र के ब्रीफ़, कम दिए गए चरणों के साथ।']),
  m('retrieval', 'technique', ['Retrieval practice', 'पुनःस्मरण अभ्यास'], ['Short quizzes and recall from memory.', 'छोटी प्रश्नोत्तरी और स्मृति से याद करना।'], ['Testing makes learning last longer than reading again (Roediger & Karpicke 2006).', 'परीक्षण दोबारा पढ़ने से अधिक टिकाऊ सीख देता है (Roediger & Karpicke 2006)।'], ['Lesson quizzes and key-idea cards.', 'पाठ प्रश्नोत्तरी और मुख्य विचार कार्ड।']),
  m('spacing', 'technique', ['Spacing', 'अंतराल'], ['Come back to an idea over several weeks rather than once.', 'किसी विचार पर एक बार नहीं, कई सप्ताह में लौटें।'], ['Spaced practice beats massed practice (Cepeda et al. 2006).', 'अंतराल वाला अभ्यास एक साथ किए अभ्यास से बेहतर है (Cepeda et al. 2006)।'], ['Moments to come back to and weekly quizzes.', 'लौटने के क्षण और साप्ताहिक प्रश्नोत्तरी।']),
  m('active', 'technique', ['Active learning', 'सक्रिय सीख'], ['Students do, make and discuss during class, not only listen.', 'विद्यार्थी कक्षा में सिर्फ़ सुनते नहीं, करते, बनाते और चर्चा करते हैं।'], ['Active learning lowers failure rates in STEM classes (Freeman et al. 2014).', 'सक्रिय सीख STEM कक्षाओं में असफलता घटाती है (Freeman et al. 2014)।'], ['Class activities and live lessons.', 'कक्षा गतिविधियाँ और लाइव पाठ।']),
  m('feedback', 'technique', ['Feedback', 'प्रतिक्रिया'], ['Timely, specific comments on what to change next.', 'आगे क्या बदलना है, इस पर समय पर और ठोस टिप्पणियाँ।'], ['Feedback is among the strongest influences on learning (Hattie & Timperley 2007).', 'प्रतिक्रिया सीख पर सबसे मज़बूत प्रभावों में है (Hattie & Timperley 2007)।'], ['Held feedback on hand-ins and crit notes.', 'जमा काम पर रखी प्रतिक्रिया और क्रिट नोट्स।']),
  m('self-explanation', 'technique', ['Self-explanation', 'स्व-व्याख्या'], ['Pauses where students explain an idea in their own words.', 'ऐसे विराम जहाँ विद्यार्थी विचार अपने शब्दों में समझाते हैं।'], ['Explaining to oneself improves understanding (Chi et al. 1994).', 'खुद को समझाने से समझ बेहतर होती है (Chi et al. 1994)।'], ['Pause questions in lectures.', 'व्याख्यानों में विराम प्रश्न।']),
  m('interleaving', 'technique', ['Interleaving', 'अंतर्गुंथन'], ['Mix kinds of problems instead of one kind at a time.', 'एक समय में एक ही प्रकार के बजाय प्रश्नों के प्रकार मिलाएँ।'], ['Mixed practice helps students choose the right approach (Rohrer & Taylor 2007).', 'मिश्रित अभ्यास सही तरीका चुनने में मदद करता है (Rohrer & Taylor 2007)।'], ['Quizzes drawn from several weeks.', 'कई सप्ताहों से ली गई प्रश्नोत्तरी।']),
  m('worked-examples', 'technique', ['Worked examples', 'हल किए उदाहरण'], ['Show a solved case step by step before students try their own.', 'विद्यार्थियों के प्रयास से पहले हल किया मामला चरण दर चरण दिखाएँ।'], ['Worked examples lower load for beginners (Sweller & Cooper 1985).', 'हल किए उदाहरण शुरुआती लोगों का भार घटाते हैं (Sweller & Cooper 1985)।'], ['Cases and precedents in lessons.', 'पाठों में केस और उदाहरण।']),
  m('multimedia', 'technique', ['Words with pictures', 'शब्दों के साथ चित्र'], ['Pictures and spoken words together, without clutter.', 'चित्र और बोले गए शब्द साथ, बिना भीड़ के।'], ['People learn better from words and pictures than from words alone (Mayer 2009).', 'लोग सिर्फ़ शब्दों से अधिक शब्दों और चित्रों से सीखते हैं (Mayer 2009)।'], ['Lecture videos, slides and audio overviews.', 'व्याख्यान वीडियो, स्लाइड और ऑडियो सारांश।']),
];

export interface MethodShown {
  id: string;
  name: string;
  what: string;
  evidence: string;
  studio: string;
  /** Ids of the activities that use it. */
  usedBy: string[];
}

/** The library in one language, by group in the fixed order, each method with the activities that use it. */
export function methodLibrary(d: Pick<Design, 'activities'>, hindi: boolean, onlyUsed = false): { group: MethodGroup; methods: MethodShown[] }[] {
  const i = hindi ? 1 : 0;
  return (['cycle', 'technique'] as const)
    .map((group) => ({
      group,
      methods: METHODS.filter((x) => x.group === group)
        .map((x) => ({ id: x.id, name: x.name[i], what: x.what[i], evidence: x.evidence[i], studio: x.studio[i], usedBy: d.activities.filter((a) => a.methods.includes(x.id)).map((a) => a.id) }))
        .filter((x) => !onlyUsed || x.usedBy.length > 0),
    }))
    .filter((g) => g.methods.length > 0);
}

/** A method's name in the page language, or the id itself for a method no longer in the library. */
export function methodName(id: string, hindi: boolean): string {
  return METHODS.find((x) => x.id === id)?.name[hindi ? 1 : 0] ?? id;
}

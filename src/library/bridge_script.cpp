// The script a tool page loads as "__kelm.js": window.kelm with the view's settings from the page's query, and
// ask/call/grants over the bridge endpoints, whose failures become texts in the page's language.
#include "library/tool_scheme.h"

namespace kelm {

// The lang query is cut to two letters, so "hi-IN" uses the hi table; "fr" shows English texts
// while kelm.lang stays "fr". An unknown code gets the "other" text but stays on the error. For
// {n}, text() takes the number before a final bracketed one: an error ending in "83 (80)" gives
// 83, and without a match it shows "80+". A failed fetch becomes "offline"; an unreadable body
// counts as {}, which a 2xx answer returns as it is. A missing scale, or one outside 0.8 to 2,
// becomes 1, and theme "hcd" splits into dark with high contrast.
const std::string_view kBridgeScriptText = R"js((() => {
  const T = {
    en: {
      'signed-out': 'You are signed out. Sign in to Kelm Studio again.',
      offline: 'The Library cannot be reached right now. Check the connection and try again.',
      'lib-no-grant': 'This needs your yes first.',
      'lib-not-asked': 'This tool did not ask for that.',
      'lib-not-verified': 'Only tools that Vaxo has verified may do this.',
      'lib-term-ended': "This course's term has ended.",
      'lib-not-teacher': "Only the course's teachers can do this.",
      'lib-ai-consent': 'First say yes to sending text to the AI abroad (My consents).',
      'lib-ask-pending': 'A question from this tool is already open.',
      'lib-not-shown': 'This tool is not the one on screen. Open it again from the Library, then try again.',
      'lib-not-listed': 'The Library no longer lists this tool.',
      'lib-busy': 'Please try again in a moment.',
      'lib-no-brief': 'Choose one brief of the course.',
      'lib-ai-off': 'The AI is not available here right now.',
      'lib-ask-wait': 'Please wait a minute before this tool asks again.',
      'lib-teams': 'The teams could not be saved. Check that nobody is in two teams.',
      'lib-teams-locked': 'Teams that already have hand-ins cannot change. Put their people back as they were.',
      'lib-not-in-list': 'Someone in a team is not in the class list.',
      'lib-no-dates': 'No dates to add.',
      'lib-too-many': 'A course keeps at most 80 key dates: this would make {n}.',
      'lib-refused': 'The Library did not allow this.',
      'lib-unknown-call': 'The Library does not know that call.',
      other: 'That did not work. Please try again.',
    },
    hi: {
      'signed-out': 'आप साइन आउट हैं। Kelm Studio में फिर से साइन इन करें।',
      offline: 'अभी लाइब्रेरी तक नहीं पहुँचा जा सकता। कनेक्शन जाँचें और फिर कोशिश करें।',
      'lib-no-grant': 'इसके लिए पहले आपकी हाँ चाहिए।',
      'lib-not-asked': 'इस टूल ने इसके लिए नहीं पूछा था।',
      'lib-not-verified': 'यह केवल वे टूल कर सकते हैं जिन्हें Vaxo ने जाँचा है।',
      'lib-term-ended': 'इस कोर्स का सत्र समाप्त हो गया है।',
      'lib-not-teacher': 'यह केवल कोर्स के शिक्षक कर सकते हैं।',
      'lib-ai-consent': 'पहले विदेश में AI को पाठ भेजने के लिए हाँ कहें (मेरी सहमतियाँ)।',
      'lib-ask-pending': 'इस टूल का एक प्रश्न पहले से खुला है।',
      'lib-not-shown': 'यह टूल स्क्रीन पर नहीं है। इसे लाइब्रेरी से फिर खोलें, फिर कोशिश करें।',
      'lib-not-listed': 'लाइब्रेरी में अब यह टूल नहीं है।',
      'lib-busy': 'कृपया थोड़ी देर में फिर कोशिश करें।',
      'lib-no-brief': 'कोर्स का एक ब्रीफ़ चुनें।',
      'lib-ai-off': 'AI अभी यहाँ उपलब्ध नहीं है।',
      'lib-ask-wait': 'यह टूल फिर पूछे, उससे पहले कृपया एक मिनट रुकें।',
      'lib-teams': 'टीमें सहेजी नहीं जा सकीं। जाँचें कि कोई दो टीमों में न हो।',
      'lib-teams-locked': 'जिन टीमों के काम जमा हो चुके हैं, वे बदल नहीं सकतीं। उनके लोगों को पहले जैसा रखें।',
      'lib-not-in-list': 'किसी टीम का कोई व्यक्ति कक्षा सूची में नहीं है।',
      'lib-no-dates': 'जोड़ने के लिए कोई तारीख नहीं है।',
      'lib-too-many': 'एक कोर्स में अधिकतम 80 मुख्य तारीखें रहती हैं: इससे {n} हो जाएँगी।',
      'lib-refused': 'लाइब्रेरी ने इसकी अनुमति नहीं दी।',
      'lib-unknown-call': 'लाइब्रेरी यह कॉल नहीं जानती।',
      other: 'यह नहीं हो पाया। कृपया फिर कोशिश करें।',
    },
    ta: {
      'signed-out': 'நீங்கள் வெளியேறிவிட்டீர்கள். Kelm Studio-வில் மீண்டும் உள்நுழையுங்கள்.',
      offline: 'இப்போது நூலகத்தை அடைய முடியவில்லை. இணைப்பைச் சரிபார்த்து மீண்டும் முயலுங்கள்.',
      'lib-no-grant': 'இதற்கு முதலில் உங்கள் ஒப்புதல் வேண்டும்.',
      'lib-not-asked': 'இந்தக் கருவி இதைக் கேட்கவில்லை.',
      'lib-not-verified': 'Vaxo சரிபார்த்த கருவிகள் மட்டுமே இதைச் செய்யலாம்.',
      'lib-term-ended': 'இந்தப் பாடநெறியின் பருவம் முடிந்துவிட்டது.',
      'lib-not-teacher': 'பாடநெறியின் ஆசிரியர்கள் மட்டுமே இதைச் செய்ய முடியும்.',
      'lib-ai-consent': 'முதலில் வெளிநாட்டு AI-க்கு உரை அனுப்ப ஒப்புக்கொள்ளுங்கள் (என் ஒப்புதல்கள்).',
      'lib-ask-pending': 'இந்தக் கருவியின் ஒரு கேள்வி ஏற்கனவே திறந்துள்ளது.',
      'lib-not-shown': 'இந்தக் கருவி திரையில் இல்லை. நூலகத்திலிருந்து மீண்டும் திறந்து முயலுங்கள்.',
      'lib-not-listed': 'நூலகத்தில் இந்தக் கருவி இனி இல்லை.',
      'lib-busy': 'சிறிது நேரத்தில் மீண்டும் முயலுங்கள்.',
      'lib-no-brief': 'பாடநெறியின் ஒரு பணிக்குறிப்பைத் தேர்ந்தெடுங்கள்.',
      'lib-ai-off': 'AI இப்போது இங்கே கிடைக்கவில்லை.',
      'lib-ask-wait': 'இந்தக் கருவி மீண்டும் கேட்கும் முன் ஒரு நிமிடம் காத்திருங்கள்.',
      'lib-teams': 'அணிகளைச் சேமிக்க முடியவில்லை. யாரும் இரண்டு அணிகளில் இல்லை என்று சரிபாருங்கள்.',
      'lib-teams-locked': 'ஏற்கனவே சமர்ப்பிப்புகள் உள்ள அணிகள் மாற முடியாது. அவர்களை முன்பு இருந்தபடி வையுங்கள்.',
      'lib-not-in-list': 'ஒரு அணியில் உள்ள ஒருவர் வகுப்புப் பட்டியலில் இல்லை.',
      'lib-no-dates': 'சேர்க்க தேதிகள் இல்லை.',
      'lib-too-many': 'ஒரு பாடநெறியில் அதிகபட்சம் 80 முக்கியத் தேதிகள்: இது {n} ஆக்கும்.',
      'lib-refused': 'நூலகம் இதை அனுமதிக்கவில்லை.',
      'lib-unknown-call': 'நூலகத்திற்கு அந்த அழைப்பு தெரியாது.',
      other: 'அது வேலை செய்யவில்லை. மீண்டும் முயலுங்கள்.',
    },
    te: {
      'signed-out': 'మీరు సైన్ అవుట్ అయ్యారు. Kelm Studioలో మళ్లీ సైన్ ఇన్ చేయండి.',
      offline: 'ప్రస్తుతం లైబ్రరీని చేరుకోలేకపోతున్నాం. కనెక్షన్ చూసి మళ్లీ ప్రయత్నించండి.',
      'lib-no-grant': 'దీనికి ముందుగా మీ అంగీకారం కావాలి.',
      'lib-not-asked': 'ఈ సాధనం దీని కోసం అడగలేదు.',
      'lib-not-verified': 'Vaxo ధృవీకరించిన సాధనాలు మాత్రమే ఇది చేయగలవు.',
      'lib-term-ended': 'ఈ కోర్సు టర్మ్ ముగిసింది.',
      'lib-not-teacher': 'కోర్సు ఉపాధ్యాయులు మాత్రమే ఇది చేయగలరు.',
      'lib-ai-consent': 'ముందుగా విదేశంలోని AIకి వచనం పంపడానికి అంగీకరించండి (నా అంగీకారాలు).',
      'lib-ask-pending': 'ఈ సాధనం నుండి ఒక ప్రశ్న ఇప్పటికే తెరిచి ఉంది.',
      'lib-not-shown': 'ఈ సాధనం తెరపై లేదు. లైబ్రరీ నుండి మళ్లీ తెరిచి ప్రయత్నించండి.',
      'lib-not-listed': 'లైబ్రరీలో ఈ సాధనం ఇక లేదు.',
      'lib-busy': 'కాసేపటి తర్వాత మళ్లీ ప్రయత్నించండి.',
      'lib-no-brief': 'కోర్సులోని ఒక బ్రీఫ్‌ను ఎంచుకోండి.',
      'lib-ai-off': 'AI ప్రస్తుతం ఇక్కడ అందుబాటులో లేదు.',
      'lib-ask-wait': 'ఈ సాధనం మళ్లీ అడిగే ముందు ఒక నిమిషం ఆగండి.',
      'lib-teams': 'జట్లను సేవ్ చేయలేకపోయాం. ఎవరూ రెండు జట్లలో లేరని చూడండి.',
      'lib-teams-locked': 'ఇప్పటికే సమర్పణలు ఉన్న జట్లు మారలేవు. వారి సభ్యులను ముందులాగే ఉంచండి.',
      'lib-not-in-list': 'ఒక జట్టులోని ఎవరో తరగతి జాబితాలో లేరు.',
      'lib-no-dates': 'జోడించడానికి తేదీలు లేవు.',
      'lib-too-many': 'ఒక కోర్సులో గరిష్టంగా 80 ముఖ్య తేదీలు ఉంటాయి: ఇది {n} అవుతుంది.',
      'lib-refused': 'లైబ్రరీ దీనికి అనుమతించలేదు.',
      'lib-unknown-call': 'లైబ్రరీకి ఆ కాల్ తెలియదు.',
      other: 'అది పని చేయలేదు. మళ్లీ ప్రయత్నించండి.',
    },
  };
  const q = new URLSearchParams(location.search);
  const lang = (q.get('lang') || '').slice(0, 2) || 'en';
  const table = T[lang] || T.en;
  const text = (code, error) => {
    const m = /(\d+)\D*\(\d+\)\s*$/.exec(typeof error === 'string' ? error : '');
    return (table[code] || table.other).replace('{n}', m ? m[1] : '80+');
  };
  const failure = (code, error) => Object.assign(new Error(text(code, error)), { code });
  const post = async (path, body) => {
    let r;
    try {
      r = await fetch(path, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
    } catch (e) {
      throw failure('offline');
    }
    let j;
    try { j = await r.json(); } catch (e) { j = {}; }
    if (r.status < 200 || r.status > 299) {
      const code = j && typeof j.code === 'string' ? j.code : 'other';
      throw failure(code, j && j.error);
    }
    return j;
  };
  const theme = q.get('theme');
  const scale = Number(q.get('scale'));
  window.kelm = Object.freeze({
    lang,
    shared: q.get('shared') === '1',
    trial: q.get('trial') === '1',
    keeps: q.get('keep') !== '0',
    theme: theme === 'hcd' ? 'dark' : ['light', 'dark', 'dim', 'hc'].includes(theme) ? theme : '',
    contrast: theme === 'hc' || theme === 'hcd' ? 'high' : '',
    scale: q.get('scale') !== null && q.get('scale') !== '' && scale >= 0.8 && scale <= 2 ? scale : 1,
    ask: (perms) => post('__bridge/ask', { perms }),
    call: (call, args) => post('__bridge/call', { call, args: args === undefined ? {} : args }),
    grants: () => post('__bridge/call', { call: 'grants', args: {} }),
  });
})();
)js";

}  // namespace kelm

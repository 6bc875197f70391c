// Trial mode: a trial view's bridge requests answered from one made-up course, in the view's language.
#include <algorithm>

#include "library/tool_bridge.h"

namespace kelm {

namespace {

// The four constants below fill these fields by position, so a new or moved field must be changed
// in all of them alike. The views point at string literals, which last for the whole run.
struct SampleTexts {
  std::string_view course_title, brief_title, persona_name, persona_context, persona_gap;
  std::array<std::string_view, 3> handins;
};

constexpr SampleTexts kEnglish{
    "A sample course (trial)",
    "Sample brief: a seat for a bus stop you know",
    "Persona A (sample)",
    "A sample: in real use the AI drafts from your own notes, labelled, for you to change.",
    "Everything: this is a trial, with no notes of yours",
    {"A bench that folds against the shelter wall so that it does not block the footpath in the rush hour.",
     "A leaning rail at two heights, for people who wait standing, made from the same pipe as the shelter.",
     "Three stools of different heights under a tree, with a shelf for bags at the side."}};

constexpr SampleTexts kHindi{"एक नमूना कोर्स (ट्रायल)",
                             "नमूना ब्रीफ़: आपके जाने-पहचाने बस स्टॉप के लिए एक सीट",
                             "पर्सोना A (नमूना)",
                             "एक नमूना: असली उपयोग में AI आपके अपने नोट्स से, लेबल लगाकर, आपके बदलने के लिए मसौदा बनाता है।",
                             "सब कुछ: यह एक ट्रायल है, इसमें आपके कोई नोट्स नहीं हैं",
                             {"एक बेंच जो शेल्टर की दीवार से सटकर मुड़ जाती है ताकि भीड़ के समय फुटपाथ न रुके।",
                              "खड़े होकर इंतज़ार करने वालों के लिए दो ऊँचाइयों पर टेक लगाने की रेलिंग, शेल्टर वाले ही पाइप से बनी।",
                              "एक पेड़ के नीचे अलग-अलग ऊँचाई के तीन स्टूल, बगल में थैलों के लिए एक शेल्फ़ के साथ।"}};

constexpr SampleTexts kTamil{
    "ஒரு மாதிரி பாடநெறி (சோதனை)",
    "மாதிரி பணிக்குறிப்பு: உங்களுக்குத் தெரிந்த பேருந்து நிறுத்தத்திற்கு ஓர் இருக்கை",
    "பர்சோனா A (மாதிரி)",
    "ஒரு மாதிரி: உண்மையான பயன்பாட்டில் AI உங்கள் சொந்தக் குறிப்புகளிலிருந்து, குறியிட்டு, நீங்கள் மாற்றுவதற்காக வரைவு செய்யும்.",
    "எல்லாமே: இது ஒரு சோதனை, உங்கள் குறிப்புகள் எதுவும் இல்லை",
    {"நெரிசல் நேரத்தில் நடைபாதையை மறைக்காமல் இருக்க நிழற்குடைச் சுவரோடு மடிந்துகொள்ளும் ஒரு பெஞ்ச்.",
     "நின்றபடி காத்திருப்பவர்களுக்கு இரண்டு உயரங்களில் சாய்ந்துகொள்ளும் கம்பி, நிழற்குடையின் அதே குழாயால் ஆனது.",
     "ஒரு மரத்தடியில் வெவ்வேறு உயரங்களில் மூன்று முக்காலிகள், பக்கத்தில் பைகளுக்கு ஒரு தட்டுடன்."}};

constexpr SampleTexts kTelugu{"ఒక నమూనా కోర్సు (ట్రయల్)",
                              "నమూనా బ్రీఫ్: మీకు తెలిసిన బస్ స్టాప్ కోసం ఒక సీటు",
                              "పర్సోనా A (నమూనా)",
                              "ఒక నమూనా: నిజమైన వాడకంలో AI మీ సొంత నోట్స్ నుండి, గుర్తులతో, మీరు మార్చుకునేలా ముసాయిదా చేస్తుంది.",
                              "అన్నీ: ఇది ట్రయల్, ఇందులో మీ నోట్స్ ఏవీ లేవు",
                              {"రద్దీ సమయంలో ఫుట్‌పాత్‌ను అడ్డుకోకుండా షెల్టర్ గోడకు ఆనుకుని మడిచే "
                               "బెంచీ.",
                               "నిలబడి ఎదురుచూసేవారి కోసం రెండు ఎత్తుల్లో ఆనుకునే రెయిల్, షెల్టర్‌కు వాడిన పైపుతోనే "
                               "చేసినది.",
                               "ఒక చెట్టు కింద వేర్వేరు ఎత్తుల మూడు స్టూళ్లు, పక్కన సంచుల కోసం ఒక అరతో."}};

// A name's position gives its id in the class list: the first is "s01" and the last "s24".
// Reordering the names therefore gives them other ids.
constexpr std::array<std::string_view, 24> kClassNames = {
    "Aarav Mehta",   "Ishita Rao",     "Kabir Nair",    "Meera Pillai", "Rohan Das",    "Ananya Iyer",
    "Vikram Sen",    "Diya Kulkarni",  "Arjun Reddy",   "Sara Thomas",  "Nikhil Joshi", "Priya Menon",
    "Farhan Ali",    "Kavya Shetty",   "Dev Malhotra",  "Nila Raman",   "Yash Patil",   "Tara Bose",
    "Imran Qureshi", "Leela Krishnan", "Om Chatterjee", "Ritu Sharma",  "Sameer Gupta", "Zoya Fernandes"};

// Matches the bare language code only; a tag such as "hi-IN" gets the English texts, as does any
// other language.
const SampleTexts& texts_for(std::string_view language) {
  if (language == "hi") return kHindi;
  if (language == "ta") return kTamil;
  if (language == "te") return kTelugu;
  return kEnglish;
}

// Gives 0 when the path is missing or holds something other than an array. For {"args": {"teams":
// [[], []]}} and "/args/teams" it gives 2.
std::size_t count_at(const Json& body, const char* pointer) {
  Json::json_pointer p(pointer);
  return body.is_object() && body.contains(p) && body.at(p).is_array() ? body.at(p).size() : 0;
}

}  // namespace

// Reduces both endpoints to one call name and then builds the answer for that name. An ask is
// granted at once, with no question shown and no pause between asks. Nothing is stored, so each
// answer depends only on the arguments.
std::expected<Json, std::string> trial_answers(const std::vector<std::string>& declared, std::string_view language,
                                               std::string_view endpoint, const Json& body) {
  std::string name;
  if (endpoint == "call") {
    // A missing name, or one that is not text, leaves the name empty, which matches no branch
    // below and ends in kTrialUnknown.
    if (body.is_object() && body.contains("call") && body["call"].is_string()) name = body["call"].get<std::string>();
  } else if (endpoint == "ask") {
    const Json* perms = body.is_object() && body.contains("perms") ? &body["perms"] : nullptr;
    // Stricter than the live ask: one undeclared entry refuses the whole request instead of being
    // dropped. The check for an empty list is needed because all_of is true for one.
    bool ok =
        perms && perms->is_array() && !perms->empty() && !declared.empty() &&
        std::all_of(perms->begin(), perms->end(), [&](const Json& p) {
          return p.is_string() && std::find(declared.begin(), declared.end(), p.get<std::string>()) != declared.end();
        });
    if (!ok) return fail(kAskUndeclared);
    name = "grants";
  }
  // The same limit as for live calls: "teams.set" fails unless "teams" is declared. "grants"
  // belongs to no area and passes.
  if (auto area = call_area(name); area && std::find(declared.begin(), declared.end(), *area) == declared.end())
    return fail(kCallUndeclared);
  const SampleTexts& t = texts_for(language);
  Json out = Json::object();
  if (name == "grants") {
    Json grants = Json::array();
    // Lists every declared permission, not just those asked for. A tool that declares "ai" and
    // "teams" and asks for "ai" gets both.
    for (const auto& perm : declared) {
      Json g{{"perm", perm}, {"course", "sample"}, {"courseTitle", t.course_title}};
      if (perm == "handins") {
        // The same brief id as in "handins.list" and "handins.briefs" below; the three must stay
        // equal for a tool to match a grant to its brief.
        g["brief"] = 1;
        g["briefTitle"] = t.brief_title;
      }
      // Replaces the course set above with empty text, as this grant is tied to no course.
      if (perm == "ai") g["course"] = g["courseTitle"] = "";
      grants.push_back(std::move(g));
    }
    out["grants"] = std::move(grants);
  } else if (name == "ai.draft") {
    // The draft is fixed text, and the call's arguments are not read.
    out["ai"] = false;
    out["sample"] = true;
    out["draft"] =
        Json{{"name", t.persona_name}, {"context", t.persona_context},  {"gaps", Json::array({t.persona_gap})},
             {"goals", Json::array()}, {"frustrations", Json::array()}, {"habits", Json::array()},
             {"quotes", Json::array()}};
  } else if (name == "classlist") {
    Json people = Json::array();
    for (std::size_t i = 0; i < kClassNames.size(); ++i) {
      // Pads to two digits: index 8 gives "s09" and index 9 gives "s10".
      const std::string id = (i + 1 < 10 ? "s0" : "s") + std::to_string(i + 1);
      people.push_back(Json{{"id", id}, {"name", kClassNames[i]}});
    }
    out = Json{{"course", "sample"}, {"courseTitle", t.course_title}, {"people", std::move(people)}};
  } else if (name == "teams.get") {
    // Stays empty even after a "teams.set", which only reports how many teams it was sent.
    out["teams"] = Json::array();
  } else if (name == "teams.set") {
    out = Json{{"ok", true}, {"teams", count_at(body, "/args/teams")}, {"locked", Json::array()}};
  } else if (name == "dates.get") {
    out["dates"] = Json::array();
  } else if (name == "dates.add") {
    Json::json_pointer p("/args/dates");
    // Sends the given dates back unchanged with their count, but keeps none, so "dates.get" is
    // still empty afterwards.
    out = Json{{"added", count_at(body, "/args/dates")},
               {"dates", body.is_object() && body.contains(p) ? body.at(p) : Json::array()}};
  } else if (name == "handins.list") {
    static constexpr std::string_view kIds[] = {"5a1e00000101", "5a1e00000102", "5a1e00000103"};
    // Matched by index with kIds and the language's handins texts. Adding a sample means extending
    // all three and the loop's limit of 3. The last entry has text and no file.
    const Json files[] = {Json::array({"file 1.pdf"}), Json::array({"file 1.jpg"}), Json::array()};
    Json handins = Json::array();
    for (std::size_t i = 0; i < 3; ++i)
      handins.push_back(Json{{"id", kIds[i]},
                             {"text", t.handins[i]},
                             {"files", files[i]},
                             {"state", "handedin"},
                             {"masked", true},
                             {"title", ""},
                             {"handedIn", ""}});
    out = Json{{"brief", Json{{"id", 1}, {"title", t.brief_title}}}, {"handins", std::move(handins)}};
  } else if (name == "handins.briefs") {
    out["briefs"] = Json::array({Json{
        {"id", 1}, {"title", t.brief_title}, {"course", "sample"}, {"courseTitle", t.course_title}, {"due", ""}}});
  } else {
    // Also reached by calls in a declared area that has no sample, such as any "project." name.
    return fail(kTrialUnknown);
  }
  // Set after the branches because several of them replace the whole object, which would drop a
  // mark set earlier.
  out["trial"] = true;
  return out;
}

}  // namespace kelm

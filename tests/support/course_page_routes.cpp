/*
 * Answers the course page's requests from JSON state held in memory behind one mutex. The
 * constructor registers a single handler for path prefixes on two hosts, and that handler takes
 * the lock once, then tests paths from top to bottom and returns at the first match. The private
 * helpers it calls read and change the same state without locking, because the mutex isn't
 * recursive. Posted outline operations go through an interpreter that edits the sections and the
 * bin and then renumbers what is left. Setters and getters take the lock themselves, and getters
 * hand back copies, so a test can call them while requests are being served.
 */
#include "support/course_page_routes.h"

#include <algorithm>

#include "platform/crypto.h"
#include "support/answers.h"
#include "support/signin_service.h"

using answers::reply;
using nlohmann::json;

namespace {
constexpr const char* kCoursePageApi = "/kelm-api/v1/";
constexpr const char* kEpisode = "audio/episodes/1-en";
constexpr const char* kSite = "https://lessons.kelmtest.ac.in";

// Fills only the body and type, so the other fields of the answer keep their defaults. It serves
// the raw clip, which isn't JSON and so can't go through `reply`.
CourseServer::Answer bytes(std::string body, std::string type) {
  CourseServer::Answer a;
  a.body = std::move(body);
  a.content_type = std::move(type);
  return a;
}

// Takes the item with `id` out of `list`; null when it is not there.
json take(json& list, const std::string& id) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if ((*it)["id"] == id) {
      // The item is copied before the erase destroys it, and the function returns at once because
      // `erase` invalidates the loop's iterator.
      json item = *it;
      list.erase(it);
      return item;
    }
  return nullptr;
}

// Puts an item at 1-based place `order` (clamped to the list).
void put(json& list, json item, int order) {
  // In a list of three, order 1 gives index 0 (the front), order 9 gives 8 and is clamped to 3
  // (the end), and order 0 or less also lands at the front.
  auto at = std::clamp(order - 1, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + at, std::move(item));
}

// Array position is what decides the order; the `order` fields are derived from it here, counting
// from 1 and starting again in each section. Items made without an `order` get theirs this way
// too.
void renumber(json& sections) {
  for (size_t i = 0; i < sections.size(); ++i) {
    sections[i]["order"] = i + 1;
    auto& lessons = sections[i]["lessons"];
    for (size_t k = 0; k < lessons.size(); ++k) lessons[k]["order"] = k + 1;
  }
}
}  // namespace

CoursePageRoutes::CoursePageRoutes(CourseServer& server, std::string slug) : slug_(std::move(slug)) {
  // The handler holds a plain pointer to this object, so the object must outlive the server's use
  // of the routes. `this->` is needed because the local variable hides the member of the same
  // name.
  auto serve = [this](const CourseServer::Seen& s) { return this->serve(s); };
  server.route(SignInService::kApiHost, std::string(kCoursePageApi) + "courses/" + slug_ + "/", serve);
  // The player's own embed host stands in for the video's host; the app's pages may frame it.
  server.route(SignInService::kApiHost, std::string(kCoursePageApi) + "join", serve);
  server.route(SignInService::kApiHost, std::string(kCoursePageApi) + "courses/" + kJoinedSlug + "/", serve);
  server.route(SignInService::kApiHost, std::string(kCoursePageApi) + "pages/lesson/", serve);
  server.route(kEmbedHost, "/embed/", serve);
  server.route(kEmbedHost, "/media/", serve);
}

// Starts the course afresh and also empties the bin and the recorded operations. The lesson
// counter runs on across sections while `order` restarts: two sections of three give l1 to l3 in
// s1 and l4 to l6 in s2, where l4 has order 1. The id counter for items added later isn't reset.
void CoursePageRoutes::set_outline(int sections, int lessons_each) {
  std::lock_guard l(m_);
  sections_ = json::array();
  int n = 0;
  for (int s = 1; s <= sections; ++s) {
    json lessons = json::array();
    for (int k = 1; k <= lessons_each; ++k, ++n)
      lessons.push_back({{"id", "l" + std::to_string(n + 1)},
                         {"title", "Lesson " + std::to_string(n + 1)},
                         {"order", k},
                         {"status", "draft"},
                         {"quiz", false}});
    sections_.push_back({{"id", "s" + std::to_string(s)},
                         {"title", "Section " + std::to_string(s)},
                         {"order", s},
                         {"status", "publish"},
                         {"lessons", lessons}});
  }
  bin_ = json::array();
  ops_ = json::array();
}

json CoursePageRoutes::outline() const {
  std::lock_guard l(m_);
  return sections_;
}

json CoursePageRoutes::ops() const {
  std::lock_guard l(m_);
  return ops_;
}

json CoursePageRoutes::papers_fields() const {
  std::lock_guard l(m_);
  return fields_;
}

int CoursePageRoutes::papers_saves() const {
  std::lock_guard l(m_);
  return papers_saves_;
}

bool CoursePageRoutes::published() const {
  std::lock_guard l(m_);
  return published_;
}

// While the id is empty, lesson pages carry neither a video nor a credit.
void CoursePageRoutes::set_video(std::string id, std::string webm) {
  std::lock_guard l(m_);
  video_id_ = std::move(id);
  webm_ = std::move(webm);
}

void CoursePageRoutes::set_episode(std::string bytes, std::string content_type, int seconds) {
  std::lock_guard l(m_);
  episode_ = std::move(bytes);
  episode_type_ = std::move(content_type);
  episode_seconds_ = seconds;
}

// Also clears the recorded script calls, so read `audio_posts()` before calling this again.
void CoursePageRoutes::set_proposal(bool offered) {
  std::lock_guard l(m_);
  proposal_ = offered;
  audio_posts_ = json::array();
}

void CoursePageRoutes::set_run(json run) {
  std::lock_guard l(m_);
  run_ = std::move(run);
}

json CoursePageRoutes::audio_posts() const {
  std::lock_guard l(m_);
  return audio_posts_;
}

int CoursePageRoutes::joined_course_asks() const {
  std::lock_guard l(m_);
  return joined_asks_;
}

json CoursePageRoutes::joins() const {
  std::lock_guard l(m_);
  return joins_;
}

// Fixed text that uses no instance state. Progress reports start only after the framing page posts
// a "listening" event, which is answered once with onReady and a first infoDelivery. The state is
// 0 for ended, 2 for paused and 1 for playing; ended is tested first because an ended video also
// counts as paused.
std::string CoursePageRoutes::player_page() {
  // Plays the clip muted and speaks the player's message protocol to the page that framed it.
  return R"(<!doctype html><html><body style="margin:0;background:#000">
<video id=v src="/media/lecture.webm" muted autoplay playsinline width=480 height=270></video>
<script>
const v = document.getElementById('v');
const id = new URLSearchParams(location.search).get('v');
let heard = false;
const post = (m) => parent.postMessage(JSON.stringify(m), '*');
const info = () => post({ event: 'infoDelivery', info: { currentTime: v.currentTime, duration: v.duration || 0,
  playerState: v.ended ? 0 : v.paused ? 2 : 1, muted: v.muted, videoData: { video_id: id } } });
addEventListener('message', (e) => {
  let d;
  try { d = JSON.parse(e.data); } catch { return; }
  if (d.event === 'listening' && !heard) { heard = true; post({ event: 'onReady' }); info(); }
  if (d.event === 'command' && d.func === 'playVideo') v.play();
});
v.addEventListener('timeupdate', () => heard && info());
v.addEventListener('ended', () => { post({ event: 'onStateChange', info: 0 }); info(); });
v.play().catch(() => {});
</script></body></html>)";
}

// Reads the video id without locking, so the caller must already hold `m_`; locking here would
// deadlock.
json CoursePageRoutes::credit() const {
  return {{"lecturer", "Asha Rao"},
          {"institute", "IIT Kelm"},
          {"source", "NPTEL"},
          {"licence",
           {{"id", "cc-by-nc-sa-4.0"},
            {"label", "CC BY-NC-SA 4.0"},
            {"url", "https://creativecommons.org/licenses/by-nc-sa/4.0/"}}},
          {"original", "https://www.youtube.com/watch?v=" + video_id_},
          {"course", "https://nptel.ac.in/courses/1"},
          {"set", true}};
}

std::optional<CourseServer::Answer> CoursePageRoutes::lesson_page(const std::string& lesson) const {
  // The course site's lesson page of one of the outline's lessons, with its lecture once a video is set.
  for (size_t i = 0; i < sections_.size(); ++i) {
    const json& lessons = sections_[i]["lessons"];
    for (size_t k = 0; k < lessons.size(); ++k) {
      if (lessons[k]["id"] != lesson) continue;
      json page = {{"title", lessons[k]["title"]},
                   {"slug", lesson},
                   {"course", {{"slug", slug_}, {"title", "Form and Space"}}},
                   {"section", sections_[i]["title"]},
                   {"mayMark", false},
                   {"done", false},
                   {"text", "<p>How a line's weight carries it forward or back.</p>"}};
      // Video and credit appear together or not at all; without a video both keys are missing
      // rather than null.
      if (!video_id_.empty()) {
        page["video"] = {{"provider", "youtube"}, {"id", video_id_}};
        page["credit"] = credit();
      }
      // The next lesson is looked for only within the same section. With two sections of three
      // lessons, l2 points to l3, but l3 has no `next` although l4 follows in the second section.
      if (k + 1 < lessons.size()) page["next"] = {{"slug", lessons[k + 1]["id"]}, {"title", lessons[k + 1]["title"]}};
      return reply(200, page);
    }
  }
  // The whole rest of the path is compared with the ids, so an empty id or one with a trailing
  // slash ends here as well.
  return reply(404, {{"error", "No such lesson."}, {"code", "not-found"}});
}

json CoursePageRoutes::outline_answer() const {
  return {{"outline", sections_}, {"bin", bin_}};
}

// Applies one operation with `m_` already held. It returns null on success, or an error body that
// the caller sends with status 400. Only an unknown `op` is refused; an id that matches nothing
// still counts as success.
json CoursePageRoutes::apply(const json& op) {
  const std::string kind = op.value("op", "");
  const std::string id = op.value("id", "");
  // Runs `f` on the first lesson with the operation's id and stops there; when no lesson has it,
  // nothing happens.
  auto find_lesson = [&](auto&& f) {
    for (auto& s : sections_)
      for (auto& l : s["lessons"])
        if (l["id"] == id) return f(s, l);
  };
  if (kind == "section") {
    // Sections and lessons draw on one counter that starts at 1000, so the first item added is
    // s1001 or l1001, clear of the small numbers `set_outline` gives. `order` is left out because
    // the renumbering at the end fills it in.
    sections_.push_back({{"id", "s" + std::to_string(++next_id_)},
                         {"title", op.value("title", "")},
                         {"status", "draft"},
                         {"lessons", json::array()}});
  } else if (kind == "lesson") {
    for (auto& s : sections_)
      if (s["id"] == op.value("section", ""))
        s["lessons"].push_back(
            {{"id", "l" + std::to_string(++next_id_)}, {"title", op.value("title", "")}, {"status", "draft"}, {"quiz", false}});
  } else if (kind == "place") {
    // The lesson is taken out before it is put back, so `order` counts places in the list without
    // it. Placing l1 at order 2 in l1, l2, l3 leaves l2, l3, then inserts at index 1 and gives l2,
    // l1, l3. The null checks stop the search once the lesson is found.
    json lesson = nullptr;
    for (auto& s : sections_)
      if (lesson.is_null()) lesson = take(s["lessons"], id);
    for (auto& s : sections_)
      if (!lesson.is_null() && s["id"] == op.value("section", "")) put(s["lessons"], lesson, op.value("order", 1));
  } else if (kind == "order") {
    // Moves a whole section, its lessons included, by the same rule of taking out first and then
    // counting places.
    json section = take(sections_, id);
    if (!section.is_null()) put(sections_, section, op.value("order", 1));
  } else if (kind == "status" || kind == "rename") {
    // The key changed in the item is also the key read from the operation: a rename reads `title`,
    // a status change reads `status`, and a missing one sets an empty string. Sections and lessons
    // are both searched, as the operation doesn't say which kind the id names.
    const char* field = kind == "status" ? "status" : "title";
    for (auto& s : sections_)
      if (s["id"] == id) s[field] = op.value(field, "");
    find_lesson([&](json&, json& l) { l[field] = op.value(field, ""); });
  } else if (kind == "trash") {
    // Sections are tried first, then the lessons of each section until one is found. The bin keeps
    // only id, title and kind, so a trashed section's lessons aren't listed there. The kind is
    // told by whether the item has a `lessons` key.
    json gone = take(sections_, id);
    if (gone.is_null())
      for (auto& s : sections_)
        if (gone.is_null()) gone = take(s["lessons"], id);
    if (!gone.is_null()) bin_.push_back({{"id", id}, {"title", gone["title"]}, {"kind", gone.contains("lessons") ? "section" : "lesson"}});
  } else {
    return {{"error", "unknown op"}, {"code", "invalid-input"}};
  }
  // Removals and moves leave gaps or stale numbers, so each accepted operation ends with a full
  // renumbering.
  renumber(sections_);
  return nullptr;
}

std::optional<CourseServer::Answer> CoursePageRoutes::serve(const CourseServer::Seen& s) {
  // Held for the whole request, so the helpers below see and change one consistent state.
  std::lock_guard l(m_);
  if (s.path.starts_with("/embed/")) return CourseServer::html(player_page());
  if (s.path == "/media/lecture.webm") return bytes(webm_, "video/webm");
  if (s.path == std::string(kCoursePageApi) + "join") {
    if (s.method != "POST") return std::nullopt;
    // With exceptions turned off, a body that isn't valid JSON is recorded as a discarded value
    // instead of throwing.
    joins_.push_back(json::parse(s.body, nullptr, false));
    return reply(200, {{"slug", kJoinedSlug}, {"title", "Drawing Studio"}, {"already", false}});
  }
  // Must come before the prefix is cut for this course below, since these paths belong to another
  // course. Everything under it is refused, but only `page` and `edits` are counted.
  if (const std::string joined = std::string(kCoursePageApi) + "courses/" + kJoinedSlug + "/"; s.path.starts_with(joined)) {
    if (s.path == joined + "page" || s.path == joined + "edits") ++joined_asks_;
    return reply(403, {{"error", "Only the course's teachers see this."}, {"code", "forbidden"}});
  }
  if (const std::string pages = std::string(kCoursePageApi) + "pages/lesson/"; s.path.starts_with(pages)) {
    if (s.method != "GET") return std::nullopt;
    return lesson_page(s.path.substr(pages.size()));
  }
  const std::string base = std::string(kCoursePageApi) + "courses/" + slug_ + "/";
  // Cuts by length alone and so relies on the path starting with `base`: what follows the slug's
  // slash, such as `outline` or `audio/7/merge`, is the route.
  const std::string route = s.path.substr(base.size());
  const bool post = s.method == "POST";
  json body = post ? json::parse(s.body, nullptr, false) : json();
  if (route == "outline") {
    if (post) {
      // Each operation is recorded before it is applied, so a refused one shows up in `ops()` too.
      // For a rename, an unknown op and a trash, the rename stays in effect, the first two are
      // recorded and the trash is never reached. A body without `ops` changes nothing and gets the
      // outline back.
      for (const auto& op : body["ops"]) {
        ops_.push_back(op);
        if (json refused = apply(op); !refused.is_null()) return reply(400, refused);
      }
    }
    return reply(200, outline_answer());
  }
  if (route == "page" || route == "publish") {
    // The flag is set before the shared answer is built, so a publish call already sees its new
    // status. A body without `publish` sets the course back to draft.
    if (route == "publish") published_ = body.value("publish", false);
    return reply(200,
                 {{"title", "Form and Space"},
                  {"status", published_ ? "publish" : "draft"},
                  {"students", 0},
                  {"summary", "Seeing and making space."},
                  {"description", std::string(90, 'd')},
                  {"ready", true},
                  {"checks", json::array({{{"ok", true}, {"must", true}, {"text", "Every section has a lesson"}}})},
                  {"licence",
                   {{"id", "cc-by-4.0"},
                    {"label", "CC BY 4.0"},
                    {"set", true},
                    {"default", "cc-by-4.0"},
                    {"choices", json::array({{{"id", "cc-by-4.0"}, {"label", "CC BY 4.0"}}})},
                    {"nptel", false},
                    {"mayConfirm", true}}}});
  }
  if (route == "edits")
    return reply(200, {{"store", "live"}, {"waiting", json::array()}, {"draft", {{"ahead", false}}}});
  if (route == "instructors")
    return reply(200,
                 {{"instructors", json::array({{{"id", "1"}, {"name", "Tara"}, {"me", true}, {"role", "teacher"}}})},
                  {"candidates", json::array()},
                  {"former", json::array()}});
  if (route == "class-code") return reply(200, {{"code", "ZEV-7A3D"}, {"active", true}, {"joined", 4}});
  if (route == "video-credit")
    return reply(200, {{"credit", credit()},
                       {"choices", json::array({{{"id", "cc-by-nc-sa-4.0"}, {"label", "CC BY-NC-SA 4.0"}}})},
                       {"nptel", true}});
  if (route == "prepare") {
    // The teachers' list of the course's lessons, each with its address on the course site.
    json lessons = json::array();
    // Any status other than "publish" counts as a draft, which covers all lessons from
    // `set_outline` until a status operation changes them.
    for (const auto& sec : sections_)
      for (const auto& l : sec["lessons"])
        lessons.push_back({{"slug", l["id"]},
                           {"title", l["title"]},
                           {"section", sec["title"]},
                           {"url", std::string(kSite) + "/lesson/" + l["id"].get<std::string>() + "/"},
                           {"draft", l.value("status", "") != "publish"}});
    return reply(200, {{"lessons", lessons}});
  }
  if (route.starts_with("lessons/") && route.ends_with("/video"))
    return reply(200, {{"video", {{"id", video_id_}, {"title", "Lines and weight"}}}});
  if (route == "papers") {
    if (post) {
      ++papers_saves_;
      // Merges key by key, so fields left out of a save keep their earlier values: saving `title`
      // and later `weeks` leaves both stored. The check below looks only for the presence of
      // `title`, so an empty title passes as well.
      for (const auto& [k, v] : body["fields"].items()) fields_[k] = v;
    }
    return reply(200, {{"fields", fields_},
                       {"checks", json::array({{{"form", "dorvik"},
                                                {"level", fields_.contains("title") ? "ok" : "bad"},
                                                {"text", "The title is given"}}})},
                       {"suggested", json::array()},
                       {"weeks", 12}});
  }
  // The audio travels inside JSON, whose strings must be valid UTF-8, hence the base64.
  if (route == kEpisode)
    return reply(200,
                 {{"name", "week-1.ogg"}, {"type", episode_type_}, {"data", kelm::crypto::base64_encode(episode_)}});
  // The 7 has to match the number of the proposal built below. Either decision is recorded and
  // withdraws the offer, so the next audio record has an empty `open` list.
  if (post && (route == "audio/7/merge" || route == "audio/7/leave-out")) {
    audio_posts_.push_back({{"route", route}, {"body", body}});
    proposal_ = false;
    return reply(200, {{"ok", true}});
  }
  if (route == "runs" && !post) return reply(200, {{"run", run_}});
  // Stays an empty array when nothing is offered. Of the two script lines only the flagged one
  // carries a `check` and a `critic` entry.
  json open = json::array();
  if (proposal_)
    open.push_back(
        {{"number", 7},
         {"url", "https://lessons.kelmtest.ac.in/proposals/7"},
         {"section", "1"},
         {"lang", "en"},
         {"data",
          {{"week", "Week 1"},
           {"title", "Lines and weight"},
           {"lang", "en"},
           {"model", "kelm-writer-2"},
           {"critic", "kelm-critic-1"},
           {"lessons", json::array({{{"k", 1}, {"title", "Drawing a line"}}})},
           {"passages", {{"p1.1", "A line carries weight by its thickness."}}},
           {"lines",
            json::array({{{"text", "A line carries weight."}, {"refs", json::array({"p1.1"})}, {"flag", false}},
                         {{"text", "Thick lines always come forward."},
                          {"refs", json::array({"p1.2"})},
                          {"flag", true},
                          {"check", {{"ok", false}, {"why", "The passage does not say always."}}},
                          {"critic", {{"supported", "no"}, {"note", "Overstated."}}}}})}}}});
  // Shows the same run as the `runs` route. The episode's address ends in `kEpisode`, the route
  // matched above to deliver its bytes.
  if (route == "audio")
    return reply(200,
                 {{"project", {{"slug", slug_}}},
                  {"ai", true},
                  {"voice", {{"ready", true}, {"model", "kelm-voice-1"}}},
                  {"run", run_},
                  {"jobs", json::array()},
                  {"weeks", json::array({{{"id", "1"}, {"title", "Week 1"}, {"lessons", 3}, {"en", 3}, {"hi", 0}}})},
                  {"open", open},
                  {"merged", json::array({{{"section", "1"},
                                           {"lang", "en"},
                                           {"week", "Week 1"},
                                           {"title", "Lines and weight"},
                                           {"lines", json::array({"a", "b"})},
                                           {"approvedBy", "Tara"},
                                           {"approvedOn", 0}}})},
                  {"episodes", json::array({{{"section", "1"},
                                             {"lang", "en"},
                                             {"url", "/v1/courses/" + slug_ + "/" + kEpisode},
                                             {"made", 0},
                                             {"seconds", episode_seconds_},
                                             {"label", "Week 1 overview"},
                                             {"published", false}}})}});
  return std::nullopt;
}

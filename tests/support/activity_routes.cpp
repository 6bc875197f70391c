/*
 * Plays the course activity service for tests. One handler, serve, is registered for two paths; it
 * reads the user from the bearer token, records POSTs below the course and picks an answer by path
 * and method. What tests set and what requests change live in the same members, guarded by one
 * mutex that serve holds while it picks the answer, so a test can set up or read back while
 * requests come in. Phone captures are simulated and deliver nothing on the first poll.
 */
#include "support/activity_routes.h"

#include <chrono>

#include "platform/crypto.h"
#include "support/answers.h"
#include "support/office_answers.h"
#include "support/signin_service.h"

using nlohmann::json;
using office_answers::reply;

namespace {
constexpr std::string_view kActivityApi = "/kelm-api";

long long now_sec() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}


// The preferred_username of the bearer token the double's sign-in service issued; empty when there is none.
std::string user_of(const CourseServer::Seen& s) {
  auto auth = s.header("authorization");
  if (!auth || !auth->starts_with("Bearer ")) return "";
  std::string token = auth->substr(7);
  // For a token h.p.s, a is 1 and b is 3, so the slice taken below is p. With no dot at all, a + 1
  // wraps to 0 and the second search finds nothing either.
  auto a = token.find('.');
  auto b = token.find('.', a + 1);
  if (a == std::string::npos || b == std::string::npos) return "";
  auto bytes = kelm::crypto::base64url_decode(std::string_view(token).substr(a + 1, b - a - 1));
  if (!bytes) return "";
  json body = json::parse(std::string(bytes->begin(), bytes->end()), nullptr, false);
  return body.is_object() ? body.value("preferred_username", "") : "";
}
}  // namespace

ActivityRoutes::ActivityRoutes(CourseServer& server, std::string course, std::string title, std::string teacher)
    : course_(std::move(course)),
      title_(std::move(title)),
      teacher_(std::move(teacher)),
      activity_(nullptr),
      charrette_(nullptr) {
  // The lambda keeps a bare pointer to this object, which must outlive every request the server
  // passes to it. The this-> is needed because the local variable hides the method of the same
  // name.
  auto serve = [this](const CourseServer::Seen& s) { return this->serve(s); };
  server.route(SignInService::kApiHost, "/kelm-api/v1/courses", serve);
  server.route(SignInService::kApiHost, "/kelm-api/v1/me", serve);
}

std::vector<ActivityRoutes::Post> ActivityRoutes::posts() const {
  std::lock_guard l(m_);
  return posts_;
}

void ActivityRoutes::set_rounds(int round, int gap) {
  std::lock_guard l(m_);
  round_ = round;
  gap_ = gap;
}

void ActivityRoutes::report_field_item(json item) {
  std::lock_guard l(m_);
  field_items_.push_back(std::move(item));
}

void ActivityRoutes::report_scan_picture(std::string base64, std::string mime) {
  std::lock_guard l(m_);
  // The picture is kept after it has been answered, unlike the field items, so later polls get it
  // again.
  scan_picture_ = std::move(base64);
  scan_mime_ = std::move(mime);
}

void ActivityRoutes::set_charrette(std::string brief, int seconds) {
  std::lock_guard l(m_);
  charrette_ = {{"brief", std::move(brief)}, {"end", now_sec() + seconds}, {"byName", teacher_}};
}

json ActivityRoutes::charrette() const {
  std::lock_guard l(m_);
  return charrette_;
}

int ActivityRoutes::ended(const std::string& kind) const {
  std::lock_guard l(m_);
  int n = 0;
  for (const auto& k : ended_) n += k == kind;
  return n;
}

json ActivityRoutes::activity() const {
  std::lock_guard l(m_);
  return activity_;
}

// Runs with m_ already held by serve. Locking here would deadlock, as one thread cannot take a
// std::mutex twice.
json ActivityRoutes::answer_for(const std::string& user) const {
  json items = json::array();
  for (const auto& i : items_) {
    json shown = i;
    // The stored user name becomes a yes or no for whoever asks, and is then left out. The image
    // is left out too, since it has its own path.
    shown["mine"] = i.value("by", "") == user;
    shown.erase("by");
    shown.erase("img");
    shown.erase("edge");
    items.push_back(shown);
  }
  return {{"activity", activity_},
          {"items", items},
          {"mine", {{"g", "all"}, {"name", "Whole class"}, {"members", json::array()}}},
          {"here", {{"count", 0}, {"names", json::array()}}},
          {"role", user == teacher_ ? "instructor" : "student"},
          {"now", now_sec()}};
}

std::optional<CourseServer::Answer> ActivityRoutes::serve(const CourseServer::Seen& s) {
  std::string_view path = s.path;
  if (!path.starts_with(kActivityApi)) return std::nullopt;
  path.remove_prefix(kActivityApi.size());
  const std::string user = user_of(s);
  std::lock_guard l(m_);
  if (path == "/v1/me") return reply(200, {{"username", user}, {"name", user}, {"play", true}});
  if (path == "/v1/courses")
    return reply(200,
                 {{"courses", json::array({{{"slug", course_},
                                            {"title", title_},
                                            {"teaching", user == teacher_},
                                            {"nextLesson",
                                             {{"title", "Chairs"},
                                              {"url", "https://lessons.kelmtest.ac.in/lesson/l1/"}}}}})}});
  const std::string base = "/v1/courses/" + course_;
  json body = json::parse(s.body, nullptr, false);
  // Recorded before the checks below, so a test also sees posts that are then refused. A body that
  // is not JSON is kept as a discarded value.
  if (s.method == "POST") posts_.push_back({user, std::string(path), body});
  if (path == base + "/pulse")
    return reply(200, {{"charrette", charrette_}, {"activity", nullptr}, {"presence", nullptr}});
  if (path == base + "/activity" && s.method == "GET") return reply(200, answer_for(user));
  if (path == base + "/activity" && s.method == "POST") {
    if (!body.is_object()) return reply(400, {{"message", "not an object"}});
    std::string action = body.value("action", "");
    if (action.empty()) {
      if (user != teacher_) return reply(403, {{"message", "only a teacher starts an activity"}});
      long long start = now_sec();
      int minutes = body.value("minutes", 10);
      // When the body names the kind sketch, the length comes from the rounds and minutes is
      // ignored: 5 * (20 + 5) = 125 seconds with the default round and gap. For another kind, the
      // default 10 minutes give 600 seconds.
      activity_ = {{"kind", body.value("kind", "sketch")},
                   {"mode", body.value("mode", "live")},
                   {"start", start},
                   {"end", start + (body.value("kind", "") == "sketch" ? 5LL * (round_ + gap_) : minutes * 60LL)},
                   {"round", round_},
                   {"gap", gap_},
                   {"rounds", 5},
                   {"parts", 3},
                   {"unfolded", false},
                   {"object", body.value("object", "")},
                   {"group", body.value("group", "class")},
                   {"groups", json::array({{{"id", "all"}, {"name", "Whole class"}}})},
                   {"byName", user}};
      // The items go but next_id_ runs on, so a later activity does not reuse an id.
      items_ = json::array();
      return reply(200, {{"ok", true}});
    }
    if (activity_.is_null()) return reply(404, {{"message", "no activity"}});
    if (action == "end") {
      activity_["end"] = now_sec();
      return reply(200, {{"ok", true}});
    }
    if (action == "unfold") {
      activity_["unfolded"] = true;
      return reply(200, {{"ok", true}});
    }
    if (action == "add") {
      // The end second itself is already closed: an activity ended at 1000 refuses an add at 1000.
      if (now_sec() >= activity_.value("end", 0LL)) return reply(409, {{"message", "the activity has ended"}});
      json item = body;
      item.erase("action");
      item["kind"] = body.value("type", "");
      item.erase("type");
      // Set after the body was copied, so these values replace any id, by or gone that the client
      // sent.
      item["id"] = next_id_++;
      item["g"] = "all";
      item["by"] = user;
      item["byName"] = user;
      item["gone"] = false;
      items_.push_back(item);
      return reply(200, {{"id", item["id"]}});
    }
    if (action == "takeback") {
      // The item is marked, not removed, so listings still carry it with gone set. An unknown id
      // or another user's item changes nothing and gets the same answer.
      for (auto& i : items_)
        if (i["id"] == body["id"] && i.value("by", "") == user) i["gone"] = true;
      return reply(200, {{"ok", true}});
    }
    return reply(400, {{"message", "unknown action"}});
  }
  if (path == base + "/activity/here") return reply(200, {{"ok", true}});
  if (path == base + "/pins" && s.method == "POST") return reply(200, {{"id", "pin1"}});
  if (path.starts_with(base + "/activity/item/")) {
    // 15 is the length of "/activity/item/", so a path ending in /activity/item/7 leaves "7",
    // which is compared with the dumped number.
    std::string id(path.substr(base.size() + 15));
    for (const auto& i : items_)
      if (i["id"].dump() == id && i.contains("img")) return reply(200, {{"mime", "image/jpeg"}, {"data", i["img"]}});
    return reply(404, {{"message", "no such picture"}});
  }
  for (std::string kind : {"field", "scan"}) {
    const std::string at = base + "/" + kind;
    if (path == at && s.method == "POST") {
      json c = {{"id", kind + "1"}, {"url", "https://lessons.kelmtest.ac.in/phone/" + kind + "/abc123"}};
      // This time is in milliseconds, 600000 being ten minutes, while the activity and charrette
      // ends are in seconds.
      if (kind == "scan") c["until"] = answers::now_ms() + 10 * 60 * 1000;
      return reply(200, c);
    }
    if (path == at + "/" + kind + "1/end") {
      ended_.push_back(kind);
      return reply(200, {{"ok", true}});
    }
    if (path == at + "/" + kind + "1" && s.method == "GET") {
      if (kind == "field") {
        // The phone sends nothing before the kit has been looked at once.
        if (field_polls_++ == 0) return reply(200, {{"items", json::array()}});
        json items = field_items_;
        // Emptied so that an item is delivered once; items reported between two polls arrive
        // together.
        field_items_ = json::array();
        return reply(200, {{"items", items}});
      }
      // Nor before the scan link has been looked at once.
      if (scan_polls_++ == 0 || scan_picture_.empty()) return reply(200, json::object());
      return reply(200, {{"picture", scan_picture_}, {"mime", scan_mime_}});
    }
  }
  return std::nullopt;
}

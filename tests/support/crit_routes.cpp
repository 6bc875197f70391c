/*
 * Plays the service side of one live crit and its class wall, and keeps what the client posted for
 * the test to read back. Requests reach serve through the routes set in the constructor; it
 * matches the path, then reads or changes the phase, presenter, notes and comments held in the
 * object. A version number, v_, ties changes to polling: a poll that already names the current
 * version gets a short reply, while any other gets the full state. The test thread moves the phase
 * and reads counters while server threads answer, so both take m_.
 */
#include "support/crit_routes.h"

#include <chrono>
#include <cstdio>

#include "support/signin_service.h"

using nlohmann::json;

namespace {

double now_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<CourseServer::Answer> answer(const json& body, int status = 200) {
  CourseServer::Answer a;
  a.status = status;
  a.body = body.dump();
  return a;
}

// A 6 × 4 PNG of a soft gradient: enough for a tile to show a picture.
constexpr const char* kPng =
    "iVBORw0KGgoAAAANSUhEUgAAAAYAAAAECAIAAAAiZtkUAAAARklEQVR42g3IoREAMQgEwC8bg0GgzjETgzl9ggZoIGV9Vu53ZasYgTolpvTdtu2YBvtUM/"
    "sVbBEDEKfAxCu39RgH/ZQzXT+LwCsV90fIAQAAAABJRU5ErkJggg==";

// Pads to three digits, so 7 gives "s007". The crit's presenters and the wall's owners both get
// their logins here, so s001 to s003 can appear in both.
std::string owner_of(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "s%03d", n);
  return buf;
}

}  // namespace

// The handler keeps a pointer to this object, and the server's clear leaves routes in place, so
// the server must stop answering before this object goes.
CritRoutes::CritRoutes(CourseServer& server, std::string me, std::vector<std::string> can, int pins)
    : me_(std::move(me)), can_(std::move(can)), pins_(pins) {
  auto h = [this](const CourseServer::Seen& s) { return serve(s); };
  const std::string host = SignInService::kApiHost;
  server.route(host, std::string("/kelm-api/v1/crit/") + kCourse + "/" + kCrit, h);
  server.route(host, std::string("/kelm-api/v1/courses/") + kCourse + "/wall", h);
  server.route(host, std::string("/kelm-api/v1/courses/") + kCourse + "/walk", h);
  server.route(host, "/kelm-api/v1/pins/", h);
}

// Call this before constructing a CritRoutes on the same server. The last matching route wins, and
// the prefixes here also cover "/courses/design-101/wall" and "/pins/...", so added later they
// would take those requests away from serve.
void CritRoutes::person_routes(CourseServer& server, const std::string& user, const std::string& name) {
  const std::string host = SignInService::kApiHost;
  server.route(host, "/kelm-api/v1/courses", [](const CourseServer::Seen& s) {
    // The route matches by prefix, so deeper paths arrive here too; returning nothing turns them
    // into 404 instead of a course list.
    if (s.path != "/kelm-api/v1/courses") return std::optional<CourseServer::Answer>();
    return answer({{"courses", json::array({{{"slug", kCourse}, {"title", "Design 101"}}})}});
  });
  server.route(host, "/kelm-api/v1/pins", [](const CourseServer::Seen&) {
    return answer({{"mine", json::array()},
                   {"walks", json::array()},
                   {"walls", json::array({{{"slug", kCourse}, {"title", "Design 101"}}})}});
  });
  // The person's own route is added last so that it wins over the routes the caller added before.
  server.route(host, "/kelm-api/v1/me", [user, name](const CourseServer::Seen&) {
    return answer({{"username", user}, {"name", name}});
  });
}

std::vector<CritRoutes::Action> CritRoutes::actions() const {
  std::lock_guard l(m_);
  return actions_;
}

// The version rises even when the phase is the same as before, so the next poll gets a full state.
// Going to "running" puts the first presenter up only if nobody has been up yet; otherwise at_
// keeps its place.
void CritRoutes::set_phase(const std::string& phase) {
  std::lock_guard l(m_);
  phase_ = phase;
  ++v_;
  if (phase == "running" && at_ < 0) at_ = 0;
  if (phase == "ended") ended_at_ = now_seconds();
}

int CritRoutes::polls() const {
  std::lock_guard l(m_);
  return polls_;
}

int CritRoutes::picture_reads() const {
  std::lock_guard l(m_);
  return pictures_;
}

std::vector<CritRoutes::Comment> CritRoutes::comments_posted() const {
  std::lock_guard l(m_);
  return comments_;
}

// Does not lock: serve calls it with m_ already held, and a std::mutex must not be locked twice by
// one thread. With at_ at 1 while running, s001 is done, s002 is now, and s003 is neither.
json CritRoutes::state() const {
  double now = now_seconds();
  json order = json::array();
  for (int i = 0; i < 3; ++i) {
    std::string login = owner_of(i + 1);
    order.push_back({{"id", i + 1},
                     {"name", std::string("Student ") + char('A' + i) + " Rao"},
                     {"login", login},
                     {"me", login == me_},
                     {"now", phase_ == "running" && at_ == i},
                     {"done", at_ > i || phase_ == "ended"},
                     {"waits", 0}});
  }
  int waiting = 0;
  for (const auto& n : notes_)
    if (!n.value("sent", false)) ++waiting;
  // The start and end are worked out afresh from the clock, so the crit always appears to have
  // begun ten minutes ago with three hours left. Outside "running" the place is reported as -1,
  // though at_ itself is kept.
  json s = {{"v", v_},
            {"start", now - 600},
            {"end", now + 3 * 3600},
            {"phase", phase_},
            {"at", phase_ == "running" ? at_ : -1},
            {"order", order},
            {"held", false},
            {"hand", false},
            {"hands", json::array()},
            {"can", can_},
            {"questions", json::array()},
            {"room", json::array()},
            {"notes", notes_},
            {"notesWaiting", waiting},
            {"notesFor", waiting > 0 ? 1 : 0},
            {"notesSent", false},
            {"now", now}};
  if (phase_ == "ended") s["endedAt"] = ended_at_;
  return s;
}

json CritRoutes::wall() const {
  json items = json::array();
  for (int i = 1; i <= pins_; ++i) {
    char id[32];
    // The seconds wrap after 60 pieces, so the hexadecimal suffix keeps ids apart: piece 10 is
    // "20261201-120010-000a" and piece 70 is "20261201-120010-0046".
    std::snprintf(id, sizeof id, "20261201-1200%02d-%04x", i % 60, i);
    // Pieces are one minute apart in milliseconds, and every tenth is a note with text: a wall of
    // 25 has notes at 10 and 20.
    items.push_back({{"owner", owner_of(i)},
                     {"id", id},
                     {"course", kCourse},
                     {"title", "Piece " + std::to_string(i)},
                     {"byName", "Student " + std::to_string(i)},
                     {"at", 1764590400000.0 + i * 60000.0},
                     {"wallAt", 1764590400000.0 + i * 60000.0},
                     {"kind", i % 10 == 0 ? "note" : "pin"},
                     {"text", i % 10 == 0 ? "A note on the wall" : ""}});
  }
  return {{"items", items}, {"role", "student"}};
}

// Holds m_ for the whole request, so a reply is built from one consistent state. Returning
// nothing, as for an unknown path under the crit, becomes a 404.
std::optional<CourseServer::Answer> CritRoutes::serve(const CourseServer::Seen& s) {
  std::lock_guard l(m_);
  const std::string crit = std::string("/kelm-api/v1/crit/") + kCourse + "/" + kCrit;
  if (s.path == std::string("/kelm-api/v1/courses/") + kCourse + "/wall") return answer(wall());
  if (s.path == std::string("/kelm-api/v1/courses/") + kCourse + "/walk") return answer({{"pins", wall()["items"]}});
  // A pin-up's comments: each posted one shows in its thread as the poster's own, until taken down.
  const std::string pins = "/kelm-api/v1/pins/";
  if (s.path.starts_with(pins) && s.path.ends_with("/comments")) {
    // What lies between the prefix and the suffix names the pin:
    // "/kelm-api/v1/pins/s001/x/comments" gives "s001/x".
    const std::string pin = s.path.substr(pins.size(), s.path.size() - pins.size() - std::string("/comments").size());
    if (s.method == "POST") {
      json body = json::parse(s.body, nullptr, false);
      // A body that does not parse is still recorded, as a discarded value, and so is a repeated
      // idempotency key. Ids count over all pins: with comments on pins A, B and A, the thread of
      // A lists c1 and c3.
      comments_.push_back({pin, body, s.header("idempotency-key").value_or("")});
      return answer({{"id", "c" + std::to_string(comments_.size())}});
    }
    json list = json::array();
    for (size_t i = 0; i < comments_.size(); ++i)
      if (comments_[i].pin == pin && comments_[i].body.is_object())
        list.push_back({{"id", "c" + std::to_string(i + 1)},
                        {"name", me_},
                        {"role", "teacher"},
                        {"at", now_seconds() * 1000},
                        {"text", comments_[i].body.value("text", "")},
                        {"to", comments_[i].body.value("to", "")},
                        {"mine", true}});
    return answer({{"comments", list}});
  }
  if (s.path.starts_with("/kelm-api/v1/pins/") && s.path.ends_with("/picture")) {
    ++pictures_;
    return answer({{"mime", "image/png"}, {"data", kPng}});
  }
  if (s.path == crit + "/media-token")
    return answer({{"url", "ws://127.0.0.1:7880"},
                   {"token", "t0ken"},
                   {"room", kCrit},
                   {"identity", me_},
                   {"name", me_},
                   {"part", "jury"},
                   {"sends", {"microphone"}},
                   {"captions", true},
                   {"order", json::array()},
                   {"floor", json::array()}});
  if (s.path == crit + "/captions")
    return answer({{"lines", {{{"n", 1}, {"text", "This is the first caption line."}, {"at", 1}, {"by", "Student A Rao"}}}},
                   {"n", 1},
                   {"on", true},
                   {"ended", phase_ == "ended"}});
  if (s.path != crit) return std::nullopt;
  if (s.method == "GET") {
    ++polls_;
    auto since = s.query.find("since");
    // With v_ at 3, "since=3" gets the short reply; a missing or different value gets the full
    // state. Both count as polls.
    if (since != s.query.end() && since->second == std::to_string(v_))
      return answer({{"same", true}, {"v", v_}, {"now", now_seconds()}});
    return answer(state());
  }
  json body = json::parse(s.body, nullptr, false);
  std::string action = body.is_object() ? body.value("action", "") : "";
  // Recorded before it is acted on, so the test also sees actions that have no branch below. An
  // unreadable body is kept with an empty action.
  actions_.push_back({action, body, s.header("idempotency-key").value_or("")});
  if (action == "note") {
    json who = body.value("who", json());
    notes_.push_back({{"id", "n" + std::to_string(notes_.size() + 1)},
                      {"for", who},
                      {"forName", "Student"},
                      {"text", body.value("text", "")},
                      {"sent", false}});
    ++v_;
    return answer(state());
  }
  if (action == "send-notes") {
    for (auto& n : notes_) n["sent"] = true;
    ++v_;
    return answer(state());
  }
  if (action == "start") {
    phase_ = "running";
    at_ = 0;
  } else if (action == "next") {
    // There is no upper limit: a "next" after the third presenter makes at_ 3, which shows all
    // three as done and nobody up.
    ++at_;
  } else if (action == "end") {
    phase_ = "ended";
    ended_at_ = now_seconds();
  }
  // Raised for any action that gets this far, known or not, so a client polling with the old
  // version is sent the new state.
  ++v_;
  return answer(state());
}

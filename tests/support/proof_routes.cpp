/*
 * Plays the course server's proof calls from JSON values held in memory. The constructor sends
 * each of its routes to serve, which parses the body, takes the lock, splits the path and hands
 * course paths to course_call and mailbox paths to call. Tests load the answers through the
 * setters and read back what the page posted through the getters. A booking, cancellation, setup
 * or brief post changes the stored JSON, so a later GET shows its effect.
 */
#include "support/proof_routes.h"

#include <sstream>

#include "support/answers.h"
#include "support/signin_service.h"

using nlohmann::json;

namespace {
const std::string kProofApi = "/kelm-api/v1/";

using answers::reply;


// A parameter that is absent and one that is present but empty both come back as "", so callers
// test only for empty.
std::string query(const CourseServer::Seen& s, const std::string& name) {
  auto it = s.query.find(name);
  return it == s.query.end() ? "" : it->second;
}
}  // namespace

// One handler serves all the routes. It holds a pointer to this object, so the object must stay
// alive for as long as the server may still deliver requests.
ProofRoutes::ProofRoutes(CourseServer& server, const std::vector<std::string>& courses) {
  auto route = [this](const CourseServer::Seen& s) { return serve(s); };
  for (const auto& course : courses) server.route(SignInService::kApiHost, kProofApi + "courses/" + course + "/proof", route);
  server.route(SignInService::kApiHost, kProofApi + "proof-", route);
}

// Replaces the whole value under the lock that serve holds, so a change lands between two requests
// and never inside one. The other setters work the same way.
void ProofRoutes::set_state(json state) {
  std::lock_guard l(m_);
  state_ = std::move(state);
}
void ProofRoutes::set_slots(json slots) {
  std::lock_guard l(m_);
  slots_ = std::move(slots);
}
void ProofRoutes::set_briefs(json briefs) {
  std::lock_guard l(m_);
  briefs_ = std::move(briefs);
}
void ProofRoutes::set_pool(json pool) {
  std::lock_guard l(m_);
  pool_ = std::move(pool);
}
json ProofRoutes::state() const {
  std::lock_guard l(m_);
  return state_;
}
json ProofRoutes::bookings() const {
  std::lock_guard l(m_);
  return bookings_;
}
json ProofRoutes::setup() const {
  std::lock_guard l(m_);
  return setup_;
}
json ProofRoutes::brief_posts() const {
  std::lock_guard l(m_);
  return brief_posts_;
}
// Looks up without inserting: a call nobody has used gives an empty array, the same as a call with
// no messages yet.
json ProofRoutes::mailbox(const std::string& call) const {
  std::lock_guard l(m_);
  auto it = calls_.find(call);
  return it == calls_.end() ? json::array() : it->second;
}

// Takes the lock once for the whole request. course_call and call rely on it being held and must
// not use the public getters or setters, since m_ is not recursive and would be locked twice.
std::optional<CourseServer::Answer> ProofRoutes::serve(const CourseServer::Seen& s) {
  // An empty body becomes an object, so the later body.value lookups find their defaults. Parsing
  // with exceptions off marks bad JSON as discarded, which is answered with 400 before any state
  // is touched.
  json body = s.body.empty() ? json::object() : json::parse(s.body, nullptr, false);
  if (body.is_discarded()) return reply(400, {{"error", "invalid-input"}, {"message", "That could not be read."}});
  std::lock_guard l(m_);
  // For /kelm-api/v1/courses/form-101/proof/book the parts are courses, form-101, proof and book.
  // The course in parts[1] is not passed on, which is why all courses share one state.
  const auto parts = answers::split(s.path.substr(kProofApi.size()));
  if (parts.size() >= 3 && parts[0] == "courses" && parts[2] == "proof")
    return course_call(parts.size() > 3 ? parts[3] : "", s, body);
  if (parts.empty()) return std::nullopt;
  if (parts[0] == "proof-call") return call(parts, s, body);
  if (parts[0] == "proof-pool" && s.method == "GET") return reply(200, pool_);
  if (parts[0] == "proof-defences") return reply(200, {{"defences", json::array()}});
  if (parts[0] == "proof-signature" && s.method == "GET")
    return reply(200, {{"answer", ""}, {"words", {{"body", "Take part in an internal test."}, {"fp", "f1"}}}});
  return std::nullopt;
}

std::optional<CourseServer::Answer> ProofRoutes::course_call(const std::string& what, const CourseServer::Seen& s,
                                                             const json& body) {
  if (what.empty() && s.method == "GET") return reply(200, state_);
  if (what == "slots") return reply(200, slots_);
  if (what == "book" && s.method == "POST") {
    // Recorded before the slot is looked up, so bookings() also holds requests that end in 409.
    bookings_.push_back(body);
    for (const auto& slot : slots_.value("slots", json::array()))
      if (slot.value("id", "") == body.value("slot", "")) {
        // The first talk gets the id t100, the next t101. The slot is read through a const
        // reference, which cannot create missing keys, so each slot a test sets needs start,
        // minutes and when. The slot stays in slots_ after it is booked.
        state_["talks"].push_back({{"id", "t" + std::to_string(next_talk_++)},
                                   {"start", slot["start"]},
                                   {"minutes", slot["minutes"]},
                                   {"when", slot["when"]},
                                   {"format", body.value("format", "")},
                                   {"kind", body.value("kind", "first")},
                                   {"needs", body.value("needs", json::array())},
                                   {"state", "booked"}});
        return reply(200, state_);
      }
    // Reached when no slot has the asked id, including when slots_ has no list at all.
    return reply(409, {{"error", "taken"}, {"message", "That time was just taken."}});
  }
  if (what == "cancel" && s.method == "POST") {
    // A cancelled talk stays in the list with a new state. An unknown id changes no talk and still
    // gets 200.
    for (auto& t : state_["talks"])
      if (t.value("id", "") == body.value("defence", "")) t["state"] = "cancelled";
    return reply(200, state_);
  }
  if (what == "setup" && s.method == "POST") {
    setup_ = body;
    // Merges by top-level key: a posted key replaces the whole old value and the keys not posted
    // stay. setup_ keeps just the latest body.
    for (const auto& [k, v] : body.items()) state_[k] = v;
    return reply(200, state_);
  }
  if (what == "briefs") return reply(200, briefs_);
  if (what == "brief" && s.method == "POST") {
    brief_posts_.push_back(body);
    for (auto& b : briefs_["briefs"])
      if (b.value("student", "") == body.value("student", "")) {
        b["text"] = body.value("text", "");
        b["checks"] = body.value("checks", json::array());
        const std::string action = body.value("action", "");
        // Any action other than approve or ask, a missing one included, leaves the brief as a
        // draft.
        b["state"] = action == "approve" ? "approved" : action == "ask" ? "asked" : "draft";
      }
    return reply(200, {{"ok", true}});
  }
  if (what == "packs") return reply(200, {{"packs", json::array()}});
  if (what == "certs") return reply(200, {{"students", json::array()}});
  if (what == "checkins") return reply(200, {{"n", 0}, {"times", json::array()}, {"students", json::array()}});
  return std::nullopt;
}

std::optional<CourseServer::Answer> ProofRoutes::call(const std::vector<std::string>& parts,
                                                      const CourseServer::Seen& s, const json& body) {
  if (parts.size() < 2) return std::nullopt;
  const std::string role = query(s, "as").empty() ? "student" : query(s, "as");
  // The first request for a call id creates its empty mailbox, even when that request only reads
  // or asks for ice.
  json& box = calls_.try_emplace(parts[1], json::array()).first->second;
  if (parts.size() == 3 && parts[2] == "ice")
    return reply(200, {{"who", role}, {"iceServers", json::array()}, {"relayOnly", false}});
  if (parts.size() != 2) return std::nullopt;
  if (s.method == "POST") {
    // The n in the answer is the size after the push, so the first message gets 1, which is also
    // the index where the next one will go.
    box.push_back({{"from", role}, {"to", body.value("to", "all")}, {"data", body.value("data", json::object())}});
    return reply(200, {{"n", box.size()}});
  }
  // Each side reads what is addressed to it or to all, never its own.
  const std::string since = query(s, "since");
  // With five messages and since=2, the loop looks at indexes 2, 3 and 4 and answers n 5. That n
  // counts the skipped messages too, so a reader who sends it back as since does not go over them
  // again. A since past the end gives no messages.
  const size_t from = since.empty() ? 0 : std::stoul(since);
  json msgs = json::array();
  for (size_t i = from; i < box.size(); ++i) {
    const json& m = box[i];
    if (m["from"] == role) continue;
    if (m["to"] != "all" && m["to"] != role) continue;
    msgs.push_back({{"from", m["from"]}, {"data", m["data"]}});
  }
  return reply(200, {{"msgs", msgs}, {"n", box.size()}, {"who", role}});
}

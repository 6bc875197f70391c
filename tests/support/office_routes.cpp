/*
 * Answers the calls of a timetable office from memory, so a GUI test can run without the real
 * service. The constructor hooks `serve` into the course server; it records the call, then hands
 * reads to `get` and everything else to `change`. Both work on the same sheet, draft A, optional
 * draft B and published changes, guarded by one mutex that the test's own setters and getters take
 * too. Publishing goes in order: ask for a token with the board's version, publish with that
 * token, then undo while the window is open.
 */
#include "support/office_routes.h"

#include <ctime>

#include "support/office_answers.h"
#include "support/signin_service.h"

using nlohmann::json;
using office_answers::refuse;
using office_answers::reply;
using office_answers::split;
using Clock = std::chrono::steady_clock;

namespace {
// Ends in a slash: `serve` cuts the whole prefix off to split the rest, and one character less to
// record a path that still starts with a slash.
const std::string kPrefix = std::string("/kelm-api/v1/office/") + OfficeRoutes::kUnit + "/";

// UTC, as in "2026-08-20 09:05:00"; `gmtime_r` fills a local struct, so no static buffer is shared
// between threads.
std::string moment_now() {
  std::time_t t = std::time(nullptr);
  std::tm u{};
  gmtime_r(&t, &u);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &u);
  return buf;
}

// Wall-clock milliseconds for the page to compare with; a double holds today's values exactly.
// Deadlines inside the service use the steady clock instead.
double epoch_ms() {
  return static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
}

// Fifteen teaching weeks from Monday 3 August 2026; the eighth is the mid-semester week without studio days.
json weeks() {
  json out = json::array();
  std::tm day{};
  day.tm_year = 2026 - 1900;
  day.tm_mon = 7;
  day.tm_mday = 3;
  day.tm_hour = 12;
  for (int i = 0; i < 15; ++i) {
    std::tm start = day, end = day;
    // The day of the month may run past the month's end here: week 6 gives 3 + 35 = 38 August,
    // which `timegm` below turns into 7 September. The end is five days after the start, so week 1
    // runs from Monday 3 to Saturday 8 August.
    start.tm_mday += i * 7;
    end.tm_mday += i * 7 + 5;
    // Called for its side effect of normalising the fields; `strftime` would otherwise print the
    // overflowing day.
    timegm(&start);
    timegm(&end);
    char s[16], e[16];
    std::strftime(s, sizeof s, "%Y-%m-%d", &start);
    std::strftime(e, sizeof e, "%Y-%m-%d", &end);
    // `i` counts from 0, so 7 is week 8, whose `days` is null rather than 4, and 3 is week 4,
    // which starts on 24 August and so contains the 26th.
    out.push_back({{"n", i + 1},
                   {"start", s},
                   {"end", e},
                   {"days", i == 7 ? json(nullptr) : json(4)},
                   {"note", i == 7 ? "Mid-semester week" : ""},
                   {"hol", i == 3 ? json::array({{{"d", "2026-08-26"}, {"t", "Harvest Day"}}}) : json::array()}});
  }
  return out;
}

// One block of the sheet. `groups`, `fac` and `venues` are lists; a caller's braces around one
// string make a list of one. Weeks `w` to `we` count both ends, so 5 to 7 gives `weeks` 3, while
// hours and credit are the same for every block.
json offering(const std::string& id, const std::string& code, const std::string& title, json groups, json fac,
              json venues, int w, int we) {
  return {{"id", id},
          {"code", code},
          {"title", title},
          {"type", "Course"},
          {"block", "studio_calendar"},
          {"groups", groups},
          {"fac", fac},
          {"venues", venues},
          {"w", w},
          {"we", we},
          {"slot", "studio"},
          {"hours", 42},
          {"hpw", 14},
          {"src", code + " " + title},
          {"credit", {{"C", 3}}},
          {"weeks", we - w + 1}};
}

// The starting sheet, which each `OfficeRoutes` copies into `sheet_` and may then change. The
// offerings name batches by the `id` in `groups`, teachers as in `people` and rooms as in `rooms`,
// so a renamed entry has to change in both places. `ctx` is null until `board` has accepted
// clashes to put there.
json sheet() {
  return {
      {"term", {{"id", OfficeRoutes::kTerm}, {"name", "Autumn 2026"}, {"start", "2026-08-03"}, {"end", "2026-11-13"}}},
      {"source", "Sample sheet (made up)"},
      {"weeks", weeks()},
      {"groups", json::array({{{"id", "BDes 1st Sem"}, {"short", "B1"}, {"prog", "BDes"}, {"col", 1}},
                              {{"id", "BDes 3rd Sem"}, {"short", "B3"}, {"prog", "BDes"}, {"col", 2}},
                              {{"id", "MDes 1st Year ID"}, {"short", "M1 ID"}, {"prog", "MDes"}, {"col", 3}},
                              {{"id", "ALL"}, {"short", "All"}, {"prog", "All"}, {"col", 0}}})},
      {"offerings",
       json::array(
           {offering("o1", "DE 601", "Form and Space", {"BDes 1st Sem"}, {"Teacher One"}, {"Studio 1"}, 1, 3),
            offering("o2", "DE 602", "Drawing Studio", {"BDes 1st Sem"}, {"Teacher Two"}, {"Studio 2"}, 5, 7),
            offering("o3", "DE 611", "Material Studies", {"BDes 3rd Sem"}, {"Teacher Three"}, {"Workshop"}, 1, 2),
            offering("o4", "DE 612", "Type and Image", {"BDes 3rd Sem"}, {"Teacher Four"}, {"Studio 3"}, 4, 6),
            offering("o5", "DE 701", "Product Research", {"MDes 1st Year ID"}, {"Teacher Five"}, {"Studio 4"}, 1, 4)})},
      {"people", {"Teacher One", "Teacher Two", "Teacher Three", "Teacher Four", "Teacher Five"}},
      {"coordinators", json::array()},
      {"ctx", nullptr},
      {"rooms", {"Studio 1", "Studio 2", "Studio 3", "Studio 4", "Workshop"}},
      {"venues", json::object()},
      {"marks", {{"approvals", json::array()}, {"exams", json::array()}}}};
}

// Sent both as the `dept` field of `me` and as the whole answer to `pack`, so the two agree.
json dept() {
  return {{"key", OfficeRoutes::kUnit},
          {"institute", "Sample Institute of Design"},
          {"name", "Tavrel School of Design"},
          {"short", "Tavrel"},
          {"words", {{"term", "Semester"}, {"head", "Head"}, {"week", "Week"}}},
          {"days", {{"Mon", "Studio"}, {"Tue", "Studio"}, {"Wed", "Lectures"}, {"Thu", "Studio"}, {"Fri", "Studio"}}},
          {"credit_rule", "1 credit = 14 hours"}};
}

// The ids in list order, as in "d1000,d1001"; an empty list gives an empty string. `version`
// builds on this.
std::string joined_ids(const json& ops) {
  std::string out;
  for (const auto& op : ops) out += (out.empty() ? "" : ",") + op.value("id", std::string());
  return out;
}
}  // namespace

// No slash at the end, unlike `kPrefix`, so a caller adds its own before the next segment.
std::string OfficeRoutes::unit_path() { return "/kelm-api/v1/office/" + std::string(kUnit); }
std::string OfficeRoutes::term_path() { return unit_path() + "/terms/" + kTerm; }

OfficeRoutes::OfficeRoutes(CourseServer& server, std::string caller, json roles)
    : caller_(std::move(caller)), roles_(std::move(roles)) {
  sheet_ = sheet();
  checks_ = {{"gated", true}, {"blockers", json::array()}, {"warnings", json::array()}, {"done", json::array()}};
  // The handler keeps `this`, so the object must stay alive and in place for as long as the server
  // can still call the route.
  server.route(SignInService::kApiHost, kPrefix, [this](const CourseServer::Seen& s) { return serve(s); });
  // The person's membership of the unit, as the units service tells the studio whose Office they work in: one of the
  // unit's teachers. The Office roles they hold come from the timetable's own answer (which a test may change from one
  // person to the next while the studio runs), so the membership adds none of its own.
  json unit = {{"slug", kUnit},
               {"name", "Tavrel School of Design"},
               {"short", "Tavrel"},
               {"kind", "school"},
               {"institution", {{"slug", "sample-institute"}, {"name", "Sample Institute of Design"}}},
               {"domains", json::array({{{"domain", "tavrel.edu"}, {"subdomains", true}}})},
               {"words", {{"head", "Head"}}}};
  json mine = {{"on", true},
               {"memberships", json::array({{{"unit", unit}, {"role", "faculty"}, {"state", "active"}, {"home", true}}})},
               {"units", json::array({unit})}};
  // Holds its answer by value, so it needs neither the object nor its mutex.
  server.route(SignInService::kApiHost, "/kelm-api/v1/units/me",
               [mine](const CourseServer::Seen& s) -> std::optional<CourseServer::Answer> {
                 // The path is compared whole, so a longer path under this one, or a method other
                 // than GET, gets no answer from this handler.
                 if (s.path != "/kelm-api/v1/units/me" || s.method != "GET") return std::nullopt;
                 return reply(200, mine);
               });
}

// A copy made under the lock, so a test can walk through it while further calls are being
// recorded.
std::vector<OfficeRoutes::Call> OfficeRoutes::calls() const {
  std::lock_guard l(m_);
  return calls_;
}

// `rfind` at position 0 is a starts-with test, so "/terms/autumn-2026/publish" also counts the
// token and undo calls below it. Refused calls count too, as `serve` records before it answers.
int OfficeRoutes::count(const std::string& method, const std::string& path_prefix) const {
  std::lock_guard l(m_);
  int n = 0;
  for (const auto& c : calls_)
    if (c.method == method && c.path.rfind(path_prefix, 0) == 0) ++n;
  return n;
}

json OfficeRoutes::published_ops() const {
  std::lock_guard l(m_);
  return pub_ops_;
}

json OfficeRoutes::draft_ops() const {
  std::lock_guard l(m_);
  return draft_;
}

json OfficeRoutes::draft_b_ops() const {
  std::lock_guard l(m_);
  return draft_b_;
}

// Any key but "B" means draft A. The reference points into the object and no lock is taken here:
// the caller must hold `m_`, as `change` does through `serve`.
json& OfficeRoutes::ops_of(const std::string& key) { return key == "B" ? draft_b_ : draft_; }

// Only the `checks` answer reads this list; a blocker set here does not by itself make `change`
// refuse a publish.
void OfficeRoutes::set_checks(json checks) {
  std::lock_guard l(m_);
  checks_ = std::move(checks);
}

// Counts from the next publish on; one already made keeps the deadline it was given.
void OfficeRoutes::set_undo_window(std::chrono::milliseconds window) {
  std::lock_guard l(m_);
  window_ = window;
}

void OfficeRoutes::add_offering(const std::string& id, const std::string& code, const std::string& title,
                                const std::string& batch, const std::string& teacher, const std::string& room, int w,
                                int we) {
  // Only the offering is added: the sheet's lists of batches, people and rooms stay as they are,
  // so a new name has no entry there.
  std::lock_guard l(m_);
  sheet_["offerings"].push_back(offering(id, code, title, {batch}, {teacher}, {room}, w, we));
}

void OfficeRoutes::set_large_term(int offerings, int teachers, int rooms, int batches) {
  std::lock_guard l(m_);
  // The fixed seed is what makes the term repeatable.
  unsigned seed = 7;
  auto rand = [&](int n) {
    // Unsigned arithmetic wraps by definition, so the overflow is harmless. The low eight bits are
    // dropped because they repeat in short cycles in this kind of generator. The result lies in 0
    // to n - 1, so `n` must be above zero. The first draw gives 1 for `rand(12)`, so the first
    // block starts in week 2.
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<unsigned>(n));
  };
  json groups = json::array();
  for (int g = 1; g <= batches; ++g)
    groups.push_back({{"id", "Batch " + std::to_string(g)}, {"short", "B" + std::to_string(g)}, {"prog", "BDes"}});
  json offs = json::array();
  for (int i = 1; i <= offerings; ++i) {
    // A start in week 1 to 12 plus 0 to 3 further weeks ends in week 15 at the latest, the last
    // week the sheet has.
    const int w = 1 + rand(12);
    offs.push_back(offering("o" + std::to_string(i), "DE " + std::to_string(1000 + i), "Course " + std::to_string(i),
                            {"Batch " + std::to_string(1 + rand(batches))},
                            {"Teacher " + std::to_string(1 + rand(teachers))},
                            {"Room " + std::to_string(1 + rand(rooms))}, w, w + rand(4)));
  }
  json people = json::array();
  for (int t = 1; t <= teachers; ++t) people.push_back("Teacher " + std::to_string(t));
  sheet_["groups"] = groups;
  sheet_["offerings"] = offs;
  sheet_["people"] = people;
  draft_ = json::array();
  pub_ops_ = json::array();
}

// Names the state a reviewer saw: published d1000 with d1001 in the draft gives "d1000|d1001", and
// after publishing "d1000,d1001|". Adding or removing a change on either side alters it, which is
// how `change` notices a stale review. A missing draft B counts as empty. The caller holds the
// lock.
std::string OfficeRoutes::version(const std::string& draft) const {
  const json& ops = draft == "B" ? draft_b_ : draft_;
  return joined_ids(pub_ops_) + "|" + (ops.is_array() ? joined_ids(ops) : std::string());
}

json OfficeRoutes::accepted() const {
  std::lock_guard l(m_);
  return accepted_;
}

json OfficeRoutes::board(const std::string& draft) const {
  // A copy, so the accepted clashes added below never settle in `sheet_` and a withdrawn one is
  // gone from the next answer.
  json sheet = sheet_;
  // Accepted clashes travel in the sheet's context, as the real service sends them.
  if (!accepted_.empty()) {
    if (!sheet["ctx"].is_object()) sheet["ctx"] = json::object();
    sheet["ctx"]["accepted"] = accepted_;
  }
  // The published view has nothing after the bar in its version and carries neither `draft` nor
  // `drafts`.
  json b = {{"sheet", sheet},
            {"published", {{"ops", pub_ops_}, {"at", pub_at_}}},
            {"version", draft == "pub" ? joined_ids(pub_ops_) + "|" : version(draft)},
            {"unpublished", false}};
  if (draft != "pub") {
    b["draft"] = {{"key", draft}, {"ops", draft == "B" ? draft_b_ : draft_}, {"sent", nullptr}, {"back", nullptr}};
    // Null for draft B means there is none, while 0 means it exists without changes.
    b["drafts"] = {{"A", draft_.size()}, {"B", draft_b_.is_array() ? json(draft_b_.size()) : json(nullptr)}};
  }
  return b;
}

std::optional<CourseServer::Answer> OfficeRoutes::serve(const CourseServer::Seen& s) {
  // Held for the whole request, so `get`, `change` and their helpers see one steady state and must
  // not lock again: the mutex is not recursive. The public getters and setters lock for themselves
  // and so cannot be called from there.
  std::lock_guard l(m_);
  // "terms/autumn-2026/board" becomes three parts, which `get` and `change` tell apart by number
  // and position.
  auto parts = split(s.path.substr(kPrefix.size()));
  auto q = s.query.find("draft");
  const std::string draft = q == s.query.end() ? "" : q->second;
  // With exceptions switched off, malformed JSON gives a discarded value instead of throwing
  // inside the handler.
  json body = s.body.empty() ? json(nullptr) : json::parse(s.body, nullptr, false);
  // Recorded ahead of any check, so a refused call is seen by tests as well. Of the query only
  // `draft` is kept, as in "/terms/autumn-2026/board?draft=A".
  calls_.push_back({s.method, s.path.substr(kPrefix.size() - 1) + (draft.empty() ? "" : "?draft=" + draft),
                    s.header("idempotency-key").value_or(""), body});
  if (parts.empty()) return refuse(404, "No such route.");
  if (s.method == "GET") return get(parts, draft);
  // Anything but an object is replaced by an empty one, because `value()` throws on other types;
  // missing fields then take their defaults.
  return change(s.method, parts, body.is_object() ? body : json::object());
}

CourseServer::Answer OfficeRoutes::get(const std::vector<std::string>& parts, const std::string& draft) {
  const std::string& what = parts[0];
  if (what == "me") {
    json can = office_answers::place_caps(roles_);
    can.update({{"office", true}, {"pubView", true}, {"export", true}});
    // The same role that `change` asks for before it drafts or publishes, so what the page offers
    // and what the service accepts stay in step.
    for (const auto& r : roles_)
      if (r == "head") can.update({{"drafts", true}, {"publish", true}});
    // `today` is fixed in the third teaching week (17 to 22 August), whatever day the test runs.
    return reply(200, {{"off", false},
                       {"dept", dept()},
                       {"roles", roles_},
                       {"modes", json::array()},
                       {"can", can},
                       {"person", {{"name", caller_}}},
                       {"name", caller_},
                       {"programmes", json::array()},
                       {"lanes", json::array()},
                       {"delegations", json::array()},
                       {"today", "2026-08-20"},
                       {"term", {{"key", kTerm}, {"name", "Autumn 2026"}}},
                       {"claim", json::object()},
                       {"turnedOff", json::object()},
                       {"headless", false},
                       {"hasLead", true},
                       {"coordProgrammes", json::array()}});
  }
  if (what == "terms" && parts.size() == 1)
    return reply(200, {{"terms", json::array({{{"key", kTerm},
                                               {"name", "Autumn 2026"},
                                               {"start", "2026-08-03"},
                                               {"end", "2026-11-13"},
                                               {"source", "sample"},
                                               {"started", true},
                                               {"history", false}}})}});
  if (what == "pack") return reply(200, dept());
  // The holiday repeats the one in week 4 of `weeks()`; move both together.
  if (what == "calendar")
    return reply(200,
                 {{"terms", json::array({{{"name", "Autumn 2026"}, {"start", "2026-08-03"}, {"end", "2026-11-13"}}})},
                  {"events", json::array({{{"s", "2026-08-26"},
                                           {"e", "2026-08-26"},
                                           {"title", "Harvest Day"},
                                           {"kind", "holiday"},
                                           {"to", nullptr}}})},
                  {"dept", json::array()},
                  {"source", {{"authoritative", "Sample calendar"}, {"holidays_gap", ""}}}});
  if (what == "people") return reply(200, {{"people", json::array()}});
  if (what == "questions") return reply(200, json::array());
  if (what == "roles")
    return reply(200, {{"roles", json::array()},
                       {"programmes", json::array()},
                       {"people", json::array()},
                       {"headless", false},
                       {"hasLead", true},
                       {"matrix", {{"roles", json::array()}, {"caps", json::array()}, {"cells", json::object()}}}});
  if (what == "claims")
    return reply(200, {{"claims", json::array()}, {"claimable", json::object()}, {"programmes", json::array()}});
  if (what == "removals") return reply(200, json::array());
  if (what == "requests")
    return reply(200, {{"all", true},
                       {"requests", json::array()},
                       {"notes", json::array()},
                       {"inbox", json::array()},
                       {"asks", json::array()}});
  if (what == "audit") return reply(200, {{"days", 30}, {"items", json::array()}});
  // Past this line `parts[2]` exists and the term is the known one.
  if (what != "terms" || parts.size() < 3 || parts[1] != kTerm) return refuse(404, "No such route.");
  if (parts[2] == "board") {
    // The draft must be named: a call without the query is refused like a draft B that does not
    // exist.
    if (draft != "pub" && draft != "A" && !(draft == "B" && draft_b_.is_array()))
      return refuse(404, "There is no Draft B.");
    return reply(200, board(draft));
  }
  if (parts[2] == "checks") return reply(200, checks_);
  if (parts[2] == "publish" && parts.size() == 4) {
    // Only the latest publish is remembered, so the id of an earlier one is unknown here.
    if (!last_ || last_->id != parts[3]) return refuse(404, "No such publish.");
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(last_->until - Clock::now()).count();
    // Worked out on each read, with no timer: with a window of 7000 ms, a read after 2500 ms says
    // "pending" with 4500 left. A publish taken back stays "undone" even when the window has
    // passed.
    const char* state = last_->undone ? "undone" : left > 0 ? "pending" : "live";
    return reply(
        200, {{"state", state}, {"undoInMs", left > 0 ? left : 0}, {"now", epoch_ms()}, {"people", 0}, {"groups", 0}});
  }
  return refuse(404, "No such route.");
}

CourseServer::Answer OfficeRoutes::change(const std::string& method, const std::vector<std::string>& parts,
                                          const json& body) {
  const bool head = std::find(roles_.begin(), roles_.end(), "head") != roles_.end();
  // Guards the indexing of `parts` below.
  if (parts.size() < 3 || parts[0] != "terms" || parts[1] != kTerm) return refuse(404, "No such route in the sample.");
  const std::string& what = parts[2];
  if (what == "draft" && parts.size() == 3 + 1 && method == "POST" && parts[3] == "ops") {
    if (!head) return refuse(403, "Read-only: the timetable coordinator drafts the board.");
    const std::string key = body.value("draft", "A") == "B" ? "B" : "A";
    if (key == "B" && !draft_b_.is_array()) return refuse(404, "There is no Draft B.");
    json op = body.value("op", json::object());
    // One counter numbers changes, tokens, publishes and accepted clashes, so no number comes
    // twice: d1000 may be followed by tok-1001 and p1002.
    const std::string id = "d" + std::to_string(next_++);
    const std::string at = moment_now();
    json kept = op;
    // Laid over the change as sent, so the service's own id, author and time win over fields of
    // the same name. The answer carries the untouched change in `op` beside them.
    kept.update({{"id", id}, {"reason", body.value("reason", json(nullptr))}, {"by", caller_}, {"at", at}});
    ops_of(key).push_back(kept);
    return reply(200, {{"op",
                        {{"id", id},
                         {"op", op},
                         {"label", ""},
                         {"reason", kept["reason"]},
                         {"by", caller_},
                         {"at", at},
                         {"draft", key}}}});
  }
  if (what == "draft" && parts.size() == 5 && method == "DELETE" && parts[3] == "ops") {
    // The path does not say which draft, so both are searched, A first.
    for (const char* key : {"A", "B"}) {
      json& ops = ops_of(key);
      if (!ops.is_array()) continue;
      for (auto it = ops.begin(); it != ops.end(); ++it)
        if (it->value("id", std::string()) == parts[4]) {
          // Erasing invalidates the iterator, so the method returns at once instead of going on
          // with the loop.
          ops.erase(it);
          return reply(200, {{"removed", parts[4]}});
        }
    }
    return refuse(404, "That change is not in the draft.");
  }
  // Draft B: made as a copy of A, kept as the one draft, or set aside.
  if (what == "drafts" && parts.size() == 3 && method == "POST") {
    if (!head) return refuse(403, "Read-only: this role cannot change the timetable.");
    const std::string action = body.value("action", "");
    if (action == "copy") {
      // A draft B that exists but is empty does not stand in the way; the copy replaces it.
      if (draft_b_.is_array() && !draft_b_.empty()) return refuse(409, "Draft B is there already.");
      if (draft_.empty()) return refuse(409, "Draft A has no changes to copy yet.");
      draft_b_ = json::array();
      for (json op : draft_) {
        // The copy gets its own id, so removing it by id leaves the original in draft A alone.
        op["id"] = "d" + std::to_string(next_++);
        draft_b_.push_back(op);
      }
    } else if (action == "keep" && body.value("which", "") == "B") {
      // B's changes move into draft A's place, so the one draft left is again called A.
      draft_ = draft_b_.is_array() ? draft_b_ : json::array();
      draft_b_ = nullptr;
    } else if (action != "keep") {
      draft_b_ = nullptr;
    }
    return reply(200, {{"drafts", {{"A", draft_.size()}, {"B", draft_b_.is_array() ? json(draft_b_.size()) : json(nullptr)}}}});
  }
  if (what == "clashes" && parts.size() == 4 && parts[3] == "accept" && method == "POST") {
    if (!head) return refuse(403, "Only the office, the timetable coordinator and the Head accept a clash.");
    const std::string key = body.value("key", "");
    const std::string choice = body.value("choice", "");
    if (key.empty() || choice.empty()) return refuse(400, "Say which clash, and what happens that week.");
    // Drops an earlier acceptance of the same clash first, so a key is in the list at most once
    // and the newest choice stands.
    for (auto it = accepted_.begin(); it != accepted_.end();)
      it = (*it)["key"] == key ? accepted_.erase(it) : it + 1;
    const std::string id = "a" + std::to_string(next_++);
    accepted_.push_back({{"key", key},
                         {"choice", choice},
                         {"draft", body.value("draft", "A")},
                         {"by", caller_},
                         {"at", moment_now()},
                         {"id", id}});
    return reply(200, {{"accepted", id}});
  }
  if (what == "clashes" && parts.size() == 5 && parts[3] == "accept" && method == "DELETE") {
    // The last segment may be the id given on accepting or the clash's own key.
    for (auto it = accepted_.begin(); it != accepted_.end(); ++it)
      if ((*it)["id"] == parts[4] || (*it)["key"] == parts[4]) {
        accepted_.erase(it);
        return reply(200, {{"removed", parts[4]}});
      }
    return refuse(404, "That clash is not accepted.");
  }
  if (what == "ripple" && parts.size() == 3 && method == "POST")
    return reply(200, {{"changes",
                        {{"loads", json::array()},
                         {"days", json::array()},
                         {"confirm", json::array()},
                         {"tenure", json::array()}}}});
  if (what != "publish" || method != "POST") return refuse(404, "No such route in the sample.");
  if (!head) return refuse(403, "Only the Head publishes (an acting Head too, in the dates the office recorded).");
  const std::string given = body.value("version", "");
  const std::string key = body.value("draft", "A") == "B" ? "B" : "A";
  // Run for the token and again for the publish, since the draft can change in between. An empty
  // version passes here, but the publish still fails on it: the token's version contains at least
  // the bar and must equal the one sent.
  auto same_draft = [&]() -> std::optional<CourseServer::Answer> {
    const json& ops = ops_of(key);
    if (!ops.is_array() || ops.empty()) return refuse(409, "Nothing to publish: the draft matches the published timetable.");
    if (!given.empty() && given != version(key))
      return refuse(409, "The draft changed while you were reviewing it. Look at the review again, then publish.");
    return std::nullopt;
  };
  if (parts.size() == 4 && parts[3] == "token") {
    if (auto no = same_draft()) return *no;
    const std::string token = "tok-" + std::to_string(next_++);
    // The token is tied to the version and the draft it was asked for, so it cannot publish
    // another draft or a later state.
    tokens_.push_back({token, {version(key), key, Clock::now() + std::chrono::seconds(120)}});
    return reply(200, {{"token", token}, {"expiresInSec", 120}});
  }
  if (parts.size() == 3) {
    const std::string token = body.value("token", "");
    auto it = std::find_if(tokens_.begin(), tokens_.end(), [&](const auto& t) { return t.first == token; });
    // Decided before the token is erased, as `it` is no longer valid afterwards.
    const bool good = it != tokens_.end() && it->second.until > Clock::now() && it->second.version == given &&
                      it->second.draft == key;
    // A token found is used up even when the publish is then refused, so another try needs a new
    // one.
    if (it != tokens_.end()) tokens_.erase(it);
    if (!good) return refuse(409, "Confirm the publish again: the confirmation ran out or the draft changed.");
    if (auto no = same_draft()) return *no;
    // Taken before anything changes: these copies are what undo puts back. The values follow the
    // order of the fields in `Publish`.
    Publish p{"p" + std::to_string(next_++), Clock::now() + window_, pub_ops_, pub_at_, draft_, draft_b_};
    json& ops = ops_of(key);
    for (const auto& op : ops) pub_ops_.push_back(op);
    if (key == "A" && draft_b_.is_array()) {
      // Draft B keeps only what draft A did not carry into the published timetable.
      json rest = json::array();
      for (const auto& op : draft_b_)
        if (std::none_of(ops.begin(), ops.end(), [&](const json& o) { return o["id"] == op["id"]; })) rest.push_back(op);
      draft_b_ = rest;
    }
    // Emptied last, because `ops` refers to the draft itself and both steps above still read its
    // changes.
    ops = json::array();
    pub_at_ = moment_now();
    last_ = p;
    const double now = epoch_ms();
    // `undoUntil` is wall-clock time for the page, for example 1,000,000 + 7,000 = 1,007,000,
    // while `last_->until` on the steady clock decides whether an undo is in time.
    return reply(200, {{"publishing",
                        {{"id", p.id},
                         {"undoUntil", now + static_cast<double>(window_.count())},
                         {"undoInMs", window_.count()},
                         {"held", false}}},
                       {"now", now},
                       {"rooms", {{"meets", json::array()}}},
                       {"notices", 0}});
  }
  if (parts.size() == 5 && parts[4] == "undo") {
    if (!last_ || last_->id != parts[3]) return refuse(404, "No such publish.");
    if (last_->undone) return refuse(409, "That publish was taken back already.");
    // The deadline itself is already too late.
    if (Clock::now() >= last_->until)
      return refuse(409, "Too late: the seven seconds are over and the timetable is live.");
    // Whole lists are put back, not single changes, so both drafts return to what they held just
    // before the publish, and so does the version.
    pub_ops_ = last_->before_pub;
    pub_at_ = last_->before_at;
    draft_ = last_->before_draft;
    draft_b_ = last_->before_b;
    // The record stays, so a later status read says "undone" and a second undo is refused.
    last_->undone = true;
    return reply(200, {{"undone", last_->id}});
  }
  return refuse(404, "No such route in the sample.");
}

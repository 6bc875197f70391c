/*
 * Plays the Office's answers for a teacher's own courses, asks, role claims, term data import and
 * visiting days in tests, all from memory. Each request enters through serve, which locks m_,
 * records the call and hands it to me, import, mine or claim, with visiting reached through mine.
 * The caller's name decides whose courses and claims are shown, and the caller's roles decide what
 * may be changed. Changes to courses, away weeks and asks take a snapshot through undoable first,
 * so an undo call can restore the three together; claims, role holders and imports have no undo.
 * Helpers rely on the lock that serve holds.
 */
#include "support/office_more_routes.h"

#include <algorithm>
#include <map>
#include <set>

#include "support/office_routes.h"
#include "support/office_answers.h"
#include "support/signin_service.h"

using nlohmann::json;
using office_answers::holds;
using office_answers::place_caps;
using office_answers::refuse;
using office_answers::reply;
using office_answers::split;

namespace {
// serve cuts this many characters off each request path, so the registered paths must begin with
// it. kMoreTermPath is built from it and has to stay below.
const std::string kMoreUnitPath = std::string("/kelm-api/v1/office/") + OfficeRoutes::kUnit;
const std::string kMoreTermPath = kMoreUnitPath + "/terms/" + OfficeRoutes::kTerm;

// Teacher Two's courses in the coordinator's draft: DE 602 in weeks 5-7 and DE 611 in weeks 1-2, both to confirm.
json teacher_courses() {
  auto course = [](const char* id, const char* code, const char* title, const char* batch, int w, int we,
                   const char* start, const char* end) {
    // Both end weeks count: 5 to 7 gives the list 5, 6, 7 and, at four days a week, 12 days. Start
    // and end are passed in separately and must fit the dates in term_weeks: week 5 begins on
    // 2026-08-31, and 2026-09-18 is the Friday of week 7.
    json weeks = json::array();
    for (int i = w; i <= we; ++i) weeks.push_back(i);
    return json{{"id", id},
                {"code", code},
                {"title", title},
                {"batches", {batch}},
                {"with", json::array()},
                {"room", "Studio 2"},
                {"weeks", weeks},
                {"start", start},
                {"end", end},
                {"days", (we - w + 1) * 4},
                {"state", "confirm"},
                {"asked", "2026-08-18"},
                {"due", "2026-08-28"},
                {"awayWeeks", json::array()},
                {"weekNotes", json::array()}};
  };
  return json::array({course("o2", "DE 602", "Drawing Studio", "BDes 1st Sem", 5, 7, "2026-08-31", "2026-09-18"),
                      course("o3", "DE 611", "Material Studies", "BDes 3rd Sem", 1, 2, "2026-08-03", "2026-08-14")});
}

// The fifteen weeks of the term by their Mondays. Index 7, which is week 8, has null for its days,
// so the page also meets a week without a day count. The loop bound must match the length of the
// table.
json term_weeks() {
  json out = json::array();
  const char* starts[] = {"2026-08-03", "2026-08-10", "2026-08-17", "2026-08-24", "2026-08-31",
                          "2026-09-07", "2026-09-14", "2026-09-21", "2026-09-28", "2026-10-05",
                          "2026-10-12", "2026-10-19", "2026-10-26", "2026-11-02", "2026-11-09"};
  for (int i = 0; i < 15; ++i)
    out.push_back({{"n", i + 1}, {"start", starts[i]}, {"days", i == 7 ? json(nullptr) : json(4)}});
  return out;
}

// Two offerings clash when they share a teacher or a batch in a week; the dry run counts such pairs as the real
// service does before it makes its draft.
std::pair<int, int> count_clashes(const json& offerings) {
  // Counts how many offerings each teacher, and each batch, has in each week. The key is the name
  // with the week, so the same teacher in two different weeks doesn't clash.
  std::map<std::pair<std::string, int>, int> teacher_weeks, batch_weeks;
  for (const auto& o : offerings) {
    // The weeks from w to we are taken with both ends. Entries of fac and groups that aren't
    // strings are passed over, since get would throw on them.
    const int w = o.value("w", 0), we = o.value("we", 0);
    for (int k = w; k <= we; ++k) {
      for (const auto& f : o.value("fac", json::array()))
        if (f.is_string()) ++teacher_weeks[{f.get<std::string>(), k}];
      for (const auto& g : o.value("groups", json::array()))
        if (g.is_string()) ++batch_weeks[{g.get<std::string>(), k}];
    }
  }
  // Among n offerings in one week there are n(n - 1)/2 pairs: one gives 0, two give 1 and three
  // give 3. The sum runs week by week, so two offerings that share a teacher for three weeks count
  // 3. Pairs sharing a teacher are hard clashes, and pairs sharing a batch are checks.
  int hard = 0, checks = 0;
  for (const auto& [k, n] : teacher_weeks) hard += n * (n - 1) / 2;
  for (const auto& [k, n] : batch_weeks) checks += n * (n - 1) / 2;
  return {hard, checks};
}

// Counts the entries of a list or object in the file. The type test is needed because size() of a
// JSON text or number is 1, which would count as an entry. A missing key gives 0.
std::size_t size_of(const json& top, const char* key) {
  auto it = top.find(key);
  return it != top.end() && (it->is_array() || it->is_object()) ? it->size() : 0;
}
}  // namespace

// Starts with Teacher Two's two courses and one role holder, the Head. Asks, claims and the import
// come in through requests.
OfficeMoreRoutes::OfficeMoreRoutes(CourseServer& server) {
  courses_ = teacher_courses();
  holders_ = json::array({{{"id", "h1"},
                           {"name", "Teacher One"},
                           {"role", "head"},
                           {"programme", nullptr},
                           {"from", "2026-06-01"},
                           {"until", nullptr},
                           {"now", true},
                           {"invited", false},
                           {"by", "Platform lead"},
                           {"at", "2026-06-01 09:00:00"}}});
  // The handler points back to this object, which must therefore live as long as the server may
  // call it.
  auto route = [this](const CourseServer::Seen& s) { return serve(s); };
  // serve also reads further parts after these paths, such as the id in /claims/<id> or the month
  // under /visiting, so each entry stands for what lies below it too. A new branch needs its path
  // covered here.
  for (const std::string& p :
       {kMoreUnitPath + "/me", kMoreUnitPath + "/import", kMoreUnitPath + "/asks", kMoreUnitPath + "/undo/", kMoreUnitPath + "/claims",
        kMoreUnitPath + "/roles", kMoreTermPath + "/mine/", kMoreTermPath + "/steps", kMoreTermPath + "/visiting"})
    server.route(SignInService::kApiHost, p, route);
}

// The extra capabilities are merged last in me, so they can add one or switch one off that the
// roles gave. They must be a JSON object, because json::update throws on other types.
void OfficeMoreRoutes::set_extra(json can, bool headless) {
  std::lock_guard l(m_);
  extra_can_ = std::move(can);
  headless_ = headless;
}

// The name matters as well as the roles: only Teacher Two is linked to the courses, and a claim is
// the caller's own when the names are equal.
void OfficeMoreRoutes::set_caller(std::string name, json roles) {
  std::lock_guard l(m_);
  caller_ = std::move(name);
  roles_ = std::move(roles);
}

// This and the getters below return copies made under the lock, so a test can go through them
// while further requests come in.
std::vector<OfficeMoreRoutes::Call> OfficeMoreRoutes::calls() const {
  std::lock_guard l(m_);
  return calls_;
}
json OfficeMoreRoutes::courses() const {
  std::lock_guard l(m_);
  return courses_;
}
json OfficeMoreRoutes::asks() const {
  std::lock_guard l(m_);
  return asks_;
}
json OfficeMoreRoutes::claims() const {
  std::lock_guard l(m_);
  return claims_;
}
json OfficeMoreRoutes::holders() const {
  std::lock_guard l(m_);
  return holders_;
}
// Gives -1 until a real import has been stored, which keeps "nothing imported" apart from a file
// with 0 offerings. A dry run doesn't change the result.
int OfficeMoreRoutes::imported_offerings() const {
  std::lock_guard l(m_);
  return imported_.is_object() ? static_cast<int>(size_of(imported_, "offerings")) : -1;
}

// One lock covers the whole request, so a check and the change after it can't be split by another
// request. The helpers must not lock again or call the public getters, since std::mutex is not
// recursive.
std::optional<CourseServer::Answer> OfficeMoreRoutes::serve(const CourseServer::Seen& s) {
  std::lock_guard l(m_);
  const std::string below = s.path.substr(kMoreUnitPath.size());
  // Parsing is told not to throw. Broken JSON, or JSON that isn't an object, counts as an empty
  // body, and the branches then refuse it or use their defaults.
  json body = s.body.empty() ? json::object() : json::parse(s.body, nullptr, false);
  if (!body.is_object()) body = json::object();
  // Stands before the routing, so calls that end in a refusal are recorded as well. The key is
  // empty when the header is missing.
  calls_.push_back({s.method, below, s.header("idempotency-key").value_or(""), body});
  auto parts = split(below);
  if (parts.empty()) return refuse(404, "No such route.");
  if (parts[0] == "me" && parts.size() == 1) return me();
  if (parts[0] == "import" && s.method == "POST") return import(body);
  if (parts[0] == "asks" && s.method == "GET") return reply(200, {{"asks", asks_}});
  if (parts[0] == "asks" && parts.size() == 2 && s.method == "POST") {
    for (auto& a : asks_)
      if (a["id"] == parts[1]) {
        // The snapshot is taken once the ask is found but before it is changed, so an unknown id
        // leaves no undo behind. Copying asks_ doesn't move its entries, so the reference a stays
        // good. Only the ask is marked answered; the course keeps its state.
        json undo = undoable("answer");
        a["state"] = "answered";
        a["reply"] = body.value("reply", "");
        return reply(200, undo);
      }
    return refuse(404, "No such ask.");
  }
  // Each snapshot serves once and is then erased, so a repeated undo gets 409. Courses, away weeks
  // and asks all go back to that moment, which also drops later changes to any of them.
  if (parts[0] == "undo" && parts.size() == 2 && s.method == "POST") {
    auto it = std::find_if(undos_.begin(), undos_.end(), [&](const Undo& u) { return u.id == parts[1]; });
    if (it == undos_.end()) return refuse(409, "Too late to undo that.");
    courses_ = it->courses;
    away_ = it->away;
    asks_ = it->asks;
    undos_.erase(it);
    return reply(200, {{"undone", parts[1]}});
  }
  // The registered term paths carry terms, the term's key and one more word, so skipping two parts
  // leaves rest with at least one item.
  if (parts[0] == "terms") return mine(s.method, {parts.begin() + 2, parts.end()}, body);
  // Takes what is left, the roles and claims paths, and gives the 404 for the others.
  return claim(s.method, parts, body);
}

// Builds the identity answer in layers: the standard capabilities of the role, then the Head's
// extra ones, then those set by the test. A later layer overwrites an earlier one, so the order
// has to stay.
CourseServer::Answer OfficeMoreRoutes::me() const {
  const bool head = holds(roles_, "head");
  json can = place_caps(roles_);
  can.update({{"office", head}, {"pubView", true}, {"export", true}});
  if (head)
    can.update({{"drafts", true},
                {"publish", true},
                {"import", true},
                {"roles", true},
                {"perms", true},
                {"asks", true},
                {"confirmSend", true}});
  can.update(extra_can_);
  json claim = json::object();
  // Says what the caller could claim: true means the role is open, while a text is the reason why
  // it isn't. The Head gets an empty object. It must agree with claimable in the claims list and
  // with the roles that the POST there accepts.
  if (!head) claim = {{"coord", true}, {"office", true}, {"head", "The department has a Head."}};
  return reply(200, {{"off", false},
                     {"dept",
                      {{"key", OfficeRoutes::kUnit},
                       {"institute", "Sample Institute of Design"},
                       {"name", "Tavrel School of Design"},
                       {"short", "Tavrel"},
                       {"words", {{"term", "Semester"}, {"head", "Head"}, {"week", "Week"}}},
                       {"credit_rule", "1 credit = 14 hours"}}},
                     {"roles", roles_},
                     {"modes", json::array()},
                     {"can", can},
                     {"person", {{"name", caller_}}},
                     {"name", caller_},
                     {"programmes", json::array()},
                     {"lanes", json::array()},
                     {"delegations", json::array()},
                     {"today", "2026-08-20"},
                     {"term", {{"key", OfficeRoutes::kTerm}, {"name", "Autumn 2026"}}},
                     {"claim", claim},
                     {"turnedOff", json::object()},
                     {"headless", headless_},
                     {"hasLead", true},
                     {"coordProgrammes", {"BDes"}}});
}

// Handles the dry run and the real import with the same checks and counts, so the preview shows
// the clashes that the import then reports. Refusals come in order: wrong role, no file object,
// file of another unit.
CourseServer::Answer OfficeMoreRoutes::import(const json& body) {
  if (!holds(roles_, "head") && !holds(roles_, "office"))
    return refuse(403, "Only the office or the Head brings in term data.");
  const json file = body.value("file", json(nullptr));
  if (!file.is_object()) return refuse(400, "Send the term data file as one object.");
  if (file.value("dept", json::object()).value("key", "") != OfficeRoutes::kUnit)
    return refuse(409, "This file is for another department.");
  const json term = file.value("term", json::object());
  const std::string key = term.value("id", "spring-2027");
  // The term counts as known if it is the board's own term or the one in the last stored import.
  // Only one import is kept, so an earlier one is forgotten after the next.
  const bool exists = key == OfficeRoutes::kTerm ||
                      (imported_.is_object() && imported_.value("term", json::object()).value("id", "") == key);
  // Compares the whole content, so a changed offering is enough to make the files differ, while
  // the order of keys in an object is not. It has to be worked out before imported_ is overwritten
  // below.
  const bool same = imported_.is_object() && imported_ == file;
  const auto [hard, checks] = count_clashes(file.value("offerings", json::array()));
  // Courses repeats the number of offerings. The three zeros are fixed and don't look at the file.
  const json counts = {{"offerings", size_of(file, "offerings")},
                       {"groups", size_of(file, "groups")},
                       {"people", size_of(file, "people")},
                       {"programmes", 0},
                       {"courses", size_of(file, "offerings")},
                       {"events", size_of(file, "events")},
                       {"questions", 0},
                       {"coordinators", 0}};
  // Returns before the file is stored, so a dry run leaves imported_ alone. It does use up a
  // number from next_ for its baseHash, which makes the hash differ at each run.
  if (body.value("dry", false))
    return reply(200, {{"dry", true},
                       {"unit", OfficeRoutes::kUnit},
                       {"term", key},
                       {"termName", term.value("name", key)},
                       {"baseHash", "h" + std::to_string(next_++)},
                       {"termExists", exists},
                       {"same", same},
                       {"counts", counts},
                       {"clashes", {{"hard", hard}, {"checks", checks}}},
                       {"unclearNames", json::array()}});
  imported_ = file;
  // The same file sent twice reports 0 added the second time. For a new file the number is all its
  // offerings, without comparing them with the earlier import.
  return reply(200, {{"added", same ? 0 : counts["offerings"].get<std::size_t>()},
                     {"same", same},
                     {"clashes", {{"hard", hard}, {"checks", checks}}}});
}

// Saves courses, away weeks and asks under a new id and returns the answer part with that id, the
// time for undoing and the name of the deed. It must run before the change it is meant to undo.
// Ids share next_ with asks, claims, holders and hashes, so they are not consecutive.
json OfficeMoreRoutes::undoable(const std::string& what) {
  const std::string id = "u" + std::to_string(next_++);
  undos_.push_back({id, courses_, away_, asks_});
  return {{"undo", id}, {"undoInMs", 7000}, {"did", what}};
}

// Serves the paths below the term, with rest starting at the word after the term's key. The two
// reads that aren't under mine, steps and visiting, come first; after them the path must be mine
// and one more word.
CourseServer::Answer OfficeMoreRoutes::mine(const std::string& method, const std::vector<std::string>& rest,
                                            const json& body) {
  if (method == "GET" && rest.size() == 1 && rest[0] == "steps") {
    // Counts only asks without an answer, for the asks step. The confirm step shows the number of
    // all asks held, so after one of two is answered the steps read 1 and 2.
    int open = 0;
    for (const auto& a : asks_) open += a["state"] == "asked";
    return reply(200,
                 {{"today", "2026-08-20"},
                  {"term", {{"name", "Autumn 2026"}, {"start", "2026-08-03"}}},
                  {"steps", json::array({{{"key", "lists"}, {"n", 1}, {"state", "done"}, {"agreed", 1}, {"of", 3}},
                                         {{"key", "confirm"},
                                          {"n", 2},
                                          {"state", "now"},
                                          {"due", "2026-08-28"},
                                          {"asked", 1},
                                          {"of", 3},
                                          {"confirmed", 1},
                                          {"teachers", 2},
                                          {"changes", static_cast<int>(asks_.size())},
                                          {"silent", 0}},
                                         {{"key", "asks"}, {"n", 3}, {"state", "now"}, {"asks", open}, {"clashes", 0}},
                                         {{"key", "publish"}, {"n", 4}, {"state", "notyet"}}})},
                  {"batches", json::array({{{"group", "BDes 1st Sem"},
                                            {"label", "BDes 1st Sem"},
                                            {"agreed", {{"by", "Teacher Three"}, {"at", "2026-08-12 10:00:00"}}},
                                            {"courses", 2},
                                            {"sent", {{"at", "2026-08-18 09:00:00"}, {"due", "2026-08-28"}}},
                                            {"confirmed", 1},
                                            {"teachers", 2}}})}});
  }
  if (method == "GET" && !rest.empty() && rest[0] == "visiting") return visiting(rest);
  // Tests the length first, which makes reading rest[1] below valid.
  if (rest.size() < 2 || rest[0] != "mine") return refuse(404, "No such route.");
  const std::string& what = rest[1];
  if (method == "GET" && what == "courses") {
    // Another caller gets an empty page marked as not linked, with status 200, so the page can
    // tell this from a failure. Weeks and away weeks are left out then.
    if (caller_ != "Teacher Two") return reply(200, {{"linked", false}, {"courses", json::array()}});
    return reply(200, {{"linked", true}, {"courses", courses_}, {"weeks", term_weeks()}, {"away", away_}});
  }
  // Finds a course by id and returns a pointer into courses_, or nullptr, so a change through it
  // reaches the held data. The return type is written out because a json pointer and nullptr would
  // not be deduced as one type.
  auto course = [&](const std::string& id) -> json* {
    for (auto& c : courses_)
      if (c["id"] == id) return &c;
    return nullptr;
  };
  if (method == "POST" && what == "confirm") {
    // A body without off looks for an empty id, finds no course and gets the 404. The pointer
    // stays good across undoable, which only copies courses_.
    json* c = course(body.value("off", ""));
    if (!c) return refuse(404, "That course is not yours.");
    json undo = undoable("confirm");
    (*c)["state"] = "confirmed";
    return reply(200, undo);
  }
  // Course and text are tested before the snapshot, so a refused ask leaves neither an undo nor a
  // change.
  if (method == "POST" && what == "ask") {
    json* c = course(body.value("off", ""));
    if (!c) return refuse(404, "That course is not yours.");
    const std::string text = body.value("text", "");
    if (text.empty()) return refuse(400, "Say which weeks would suit you better.");
    json undo = undoable("ask");
    // The undo has taken its number already: with next_ at 20 the undo is u20 and the ask k21. The
    // course and the ask both carry the ask's id, and the ask's off leads back to the course,
    // which the withdrawal below needs.
    const std::string id = "k" + std::to_string(next_++);
    (*c)["state"] = "asked";
    (*c)["ask"] = {{"id", id}};
    asks_.push_back({{"id", id},
                     {"name", caller_},
                     {"off", (*c)["id"]},
                     {"code", (*c)["code"]},
                     {"weeks", body.value("weeks", json::array())},
                     {"text", text},
                     {"at", "2026-08-20 11:00:00"},
                     {"state", "asked"}});
    return reply(200, undo);
  }
  if (method == "DELETE" && what == "ask" && rest.size() == 3) {
    // Taken before the search, unlike in the answer branch of serve, so it has to be dropped again
    // further down when no ask has this id.
    json undo = undoable("withdraw");
    for (auto it = asks_.begin(); it != asks_.end(); ++it)
      if ((*it)["id"] == rest[2]) {
        // The course is reset while the ask still exists, because its off names the course;
        // erasing the ask first would lose that link. The function returns right after the erase,
        // so the invalid iterator isn't used again.
        for (auto& c : courses_)
          if (c["id"] == (*it)["off"]) {
            c["state"] = "confirm";
            c.erase("ask");
          }
        asks_.erase(it);
        return reply(200, undo);
      }
    undos_.pop_back();
    return refuse(404, "No such ask.");
  }
  // The list of away weeks is replaced whole, and a body without weeks empties it.
  if (method == "PUT" && what == "away") {
    json undo = undoable("away");
    away_ = body.value("weeks", json::array());
    return reply(200, undo);
  }
  return refuse(404, "No such route.");
}

// Covers the roles page and the whole life of a claim: made by a person without the Head's role,
// then withdrawn by that person or answered by the Head. A confirmed claim adds a role holder,
// which the roles page shows next time.
CourseServer::Answer OfficeMoreRoutes::claim(const std::string& method, const std::vector<std::string>& parts,
                                             const json& body) {
  const bool head = holds(roles_, "head");
  if (parts[0] == "roles" && method == "GET") {
    // One cell for each role and capability. Send is 0 for the head and 1 for the others, with a
    // text in flip that gives the reason; export is 1 for all six. The roles here and in the
    // matrix below must stay the same, or the page would look for a cell that isn't there.
    json cells = json::object();
    for (const char* r : {"head", "ttc", "office", "coord", "lead", "viewer"}) {
      const bool is_head = std::string(r) == "head";
      cells[r] = {{"send",
                   {{"v", is_head ? 0 : 1},
                    {"base", is_head ? 0 : 1},
                    {"changed", nullptr},
                    {"flip", is_head ? json("The Head publishes instead.") : json(nullptr)}}},
                  {"export", {{"v", 1}, {"base", 1}, {"changed", nullptr}, {"flip", nullptr}}}};
    }
    return reply(200, {{"roles", holders_},
                       {"programmes", {"BDes"}},
                       {"people", json::array({{{"id", 2}, {"name", "Teacher Two"}}})},
                       {"headless", false},
                       {"hasLead", true},
                       {"matrix",
                        {{"roles", {"head", "ttc", "office", "coord", "lead", "viewer"}},
                         {"caps", {"send", "export"}},
                         {"cells", cells}}}});
  }
  if (parts[0] != "claims") return refuse(404, "No such route.");
  if (method == "GET" && parts.size() == 1) {
    json out = json::array();
    // The loop works on copies, since mine and can depend on who is asking and must not be stored
    // with the claim. In can, true lets the caller confirm and a text says why not; a caller's own
    // claim is ruled out first, even for the Head.
    for (auto c : claims_) {
      const bool mine = c["name"] == caller_;
      c["mine"] = mine;
      c["can"] = mine   ? json("Nobody confirms their own claim.")
                 : head ? json(true)
                        : json("A claim is confirmed by the Head.");
      out.push_back(c);
    }
    json claimable =
        head ? json::object() : json{{"coord", true}, {"office", true}, {"head", "The department has a Head."}};
    return reply(200, {{"claims", out}, {"claimable", claimable}, {"programmes", {"BDes"}}, {"days", 14}});
  }
  // Only coord and office can be claimed, in line with claimable above. The tests run from the
  // caller to the role to the reason, so the first that fails names the refusal.
  if (method == "POST" && parts.size() == 1) {
    if (head) return refuse(409, "You hold the Head's role already.");
    const std::string role = body.value("role", "");
    if (role != "coord" && role != "office") return refuse(409, "That role cannot be claimed now.");
    if (body.value("reason", "").empty()) return refuse(400, "Say why: what you do in the department.");
    // The id is a number here, not a text as for asks and holders, so the lookup below turns it
    // into text before comparing. Only a coord claim keeps a programme; for office it is null even
    // if one was sent. The until date is 14 days after the claim, matching days in the list.
    json c = {{"id", next_++},
              {"name", caller_},
              {"role", role},
              {"programme", role == "coord" ? body.value("programme", json(nullptr)) : json(nullptr)},
              {"reason", body["reason"]},
              {"state", "open"},
              {"at", "2026-08-20 10:00:00"},
              {"until", "2026-09-03"}};
    claims_.push_back(c);
    return reply(200, c);
  }
  if (parts.size() == 2) {
    for (auto& c : claims_) {
      if (std::to_string(c["id"].get<int>()) != parts[1]) continue;
      if (method == "DELETE") {
        if (c["name"] != caller_) return refuse(403, "Only the person who claimed takes a claim back.");
        // The claim stays in the list as withdrawn and isn't erased, so a later answer by the Head
        // finds it no longer open and gets 409.
        c["state"] = "withdrawn";
        return reply(200, {{"removed", c["id"]}});
      }
      // The order decides which refusal is given: a person's own claim first, whatever their role,
      // then a caller who isn't the Head, then a claim already answered. A claim thus gets one
      // answer at most.
      if (c["name"] == caller_) return refuse(403, "Nobody confirms their own claim.");
      if (!head) return refuse(403, "A claim is confirmed by the Head.");
      if (c["state"] != "open") return refuse(409, "This claim has its answer already.");
      c["state"] = body.value("state", "");
      // Only this word creates a holder; with another state the claim is closed and the roles stay
      // as they were. The new entry keeps the claim's id, so the two can be matched.
      if (c["state"] == "confirmed")
        holders_.push_back({{"id", "h" + std::to_string(next_++)},
                            {"name", c["name"]},
                            {"role", c["role"]},
                            {"programme", c["programme"]},
                            {"from", "2026-08-20"},
                            {"until", nullptr},
                            {"now", true},
                            {"invited", false},
                            {"by", caller_},
                            {"at", "2026-08-20 10:05:00"},
                            {"claim", c["id"]}});
      return reply(200, c);
    }
    return refuse(404, "No such claim.");
  }
  return refuse(404, "No such route.");
}

// August's visiting days, already sent; its sheet carries a name the server chose, with a folder part and blanks.
CourseServer::Answer OfficeMoreRoutes::visiting(const std::vector<std::string>& rest) {
  // With rest as visiting, 2026-08 and sheet, the name becomes "../accounts/visiting days
  // 2026-08.csv". A test can thus check how the client treats a folder part in a name it is given.
  if (rest.size() == 3 && rest[2] == "sheet")
    return reply(200, {{"filename", "../accounts/visiting days " + rest[1] + ".csv"},
                       {"csv", "Name,Days\nGuest Teacher,6\n"},
                       {"rows", 1}});
  // The single line has 6 days, the same as paid in the row and as the number in the sheet's CSV,
  // so change the three together.
  const json line = {{"kind", "course"}, {"code", "DE 601"}, {"title", "Form and Space"}, {"days", 6}};
  // The page is always August 2026, whatever month the path names. In canSend a text stands for
  // the reason why it can't be sent, and here the month, the batch and the sent entry all say that
  // this has been done.
  return reply(
      200, {{"term", {{"name", "Autumn 2026"}}},
            {"month", "2026-08"},
            {"monthName", "August 2026"},
            {"months", json::array({{{"month", "2026-08"}, {"state", "sent"}}})},
            {"rows",
             json::array({{{"name", "Guest Teacher"},
                           {"contract", {{"kind", "months"}, {"perMonth", 8}, {"text", "visiting"}}},
                           {"lines", json::array({line})},
                           {"paid", 6},
                           {"batches", json::array({{{"id", "B1"}, {"name", "BDes 1st Sem"}, {"state", "sent"}}})}}})},
            {"batches", json::array({{{"id", "B1"}, {"name", "BDes 1st Sem"}, {"state", "sent"}}})},
            {"sent", {{"by", "Office Person"}, {"at", "2026-09-01 10:00:00"}, {"without", json::array()}}},
            {"canSend", "August 2026 is sent already."},
            {"queries", json::array()}});
}

/*
 * Answers the batch, rounds, panels and meeting-series calls of a test's HTTPS server from values
 * held in memory. The constructor hands the server one handler for its paths; each request then
 * runs through serve, which locks m_, records the call and either answers itself or passes on to
 * me, batch_page or committees. Those helpers and undoable read and write the members without
 * locking, so they may run only inside serve. A change to rounds or panels first stores a snapshot
 * through undoable, and a later undo call puts that snapshot back. Tests set the caller beforehand
 * and read the results through the locked getters.
 */
#include "support/office_batch_routes.h"

#include <algorithm>

#include "support/office_answers.h"
#include "support/office_routes.h"
#include "support/signin_service.h"

using nlohmann::json;
using office_answers::holds;
using office_answers::place_caps;
using office_answers::refuse;
using office_answers::reply;
using office_answers::split;

namespace {
// Also the length that serve cuts off each request path, so the paths registered in the
// constructor must begin with it. It stands before kBatchTermPath because constants in one file
// are initialised from top to bottom.
const std::string kBatchUnitPath = std::string("/kelm-api/v1/office/") + OfficeRoutes::kUnit;
const std::string kBatchTermPath = kBatchUnitPath + "/terms/" + OfficeRoutes::kTerm;
const char* kBatch = "BDes 3rd Sem";

// Names offered on the batch page. The size is also the member count of a "dfm" series, so one
// more name here turns its count of 6 into 7.
const json kPeople = {"Teacher One", "Teacher Two", "Teacher Three", "Teacher Four", "Teacher Five", "Guest Teacher"};

// Fifteen teaching weeks, each running from a Monday to the Saturday after it, numbered from 1.
// Week n uses entry n - 1 of both date tables.
json batch_weeks() {
  json out = json::array();
  const char* starts[] = {"2026-08-03", "2026-08-10", "2026-08-17", "2026-08-24", "2026-08-31",
                          "2026-09-07", "2026-09-14", "2026-09-21", "2026-09-28", "2026-10-05",
                          "2026-10-12", "2026-10-19", "2026-10-26", "2026-11-02", "2026-11-09"};
  const char* ends[] = {"2026-08-08", "2026-08-15", "2026-08-22", "2026-08-29", "2026-09-05",
                        "2026-09-12", "2026-09-19", "2026-09-26", "2026-10-03", "2026-10-10",
                        "2026-10-17", "2026-10-24", "2026-10-31", "2026-11-07", "2026-11-14"};
  // The bound is written out, so both tables must keep fifteen entries. Index 7 is week 8, from
  // 2026-09-21; its days are null instead of 4, which gives the page a week without a day count to
  // show.
  for (int i = 0; i < 15; ++i)
    out.push_back({{"n", i + 1}, {"start", starts[i]}, {"end", ends[i]}, {"days", i == 7 ? json(nullptr) : json(4)}});
  return out;
}

// Builds one series in the shape the committees page reads; the constructor and the POST in
// committees both use it. The kind "dfm" takes in all faculty under the head's chair with ai on,
// while other kinds have named members counted from their seats. The notice, cutoff and fix values
// are defaults that the POST overwrites. A series with shared numbering has no number of its own
// and passes null for next_own.
json series_of(const std::string& id, const std::string& kind, const std::string& name, const std::string& short_name,
               bool own, json next_own, json seats) {
  return {{"id", id},
          {"kind", kind},
          {"name", name},
          {"short", short_name},
          {"programme", ""},
          {"members", kind == "dfm" ? "all-faculty" : "named"},
          {"count", kind == "dfm" ? kPeople.size() : seats.size()},
          {"chairRule", kind == "dfm" ? "head" : ""},
          {"chairs", json::array()},
          {"secretaryRule", kind == "discipline" ? "chair" : "office"},
          {"secretaries", json::array()},
          {"numbering", own ? "own" : "shared"},
          {"nextOwn", next_own},
          {"notice", 3},
          {"cutoff", 2},
          {"fix", 7},
          {"ai", kind == "dfm"},
          {"state", ""},
          {"seats", seats}};
}
}  // namespace

OfficeBatchRoutes::OfficeBatchRoutes(CourseServer& server) {
  // One series of each numbering: s1 draws on the unit's shared number, so its own next number is
  // null, while s2 counts for itself and stands at 12. With two seats s2 gets a count of 2; s1
  // counts kPeople.
  series_ =
      json::array({series_of("s1", "dfm", "Tavrel faculty meeting", "TFM", false, nullptr, json::array()),
                   series_of("s2", "dugc", "Undergraduate committee", "DUGC", true, 12,
                             json::array({{{"pid", "1"}, {"seat", "chair"}}, {{"pid", "2"}, {"seat", "member"}}}))});
  // series_of leaves the chairs empty, so the named chair is filled in afterwards; index 1 is s2.
  series_[1]["chairs"] = json::array({{{"name", "Teacher One"}}});
  // The handler keeps a pointer to this object, so the object must stay alive and in place for as
  // long as the server can call it.
  auto route = [this](const CourseServer::Seen& s) { return serve(s); };
  // These are the beginnings of paths: serve also expects longer ones, such as /committees/number
  // or /batch/<id>/panels/2. A new branch in serve is reached only if its path falls under one of
  // them.
  for (const std::string& p : {kBatchUnitPath + "/me", kBatchUnitPath + "/undo/", kBatchUnitPath + "/committees", kBatchTermPath + "/batch",
                               kBatchTermPath + "/rounds", kBatchTermPath + "/plan/agree/", kBatchTermPath + "/visiting",
                               kBatchUnitPath + "/wrenna", kBatchTermPath + "/wrenna"})
    server.route(SignInService::kApiHost, p, route);
}

// Works from the next request on. The assistant's status answer follows this switch alone, while
// the batch page also needs the coord role before it says the caller may ask.
void OfficeBatchRoutes::set_wrenna(bool on) {
  std::lock_guard l(m_);
  wrenna_ = on;
}

// Name and roles change under one lock, so no request sees the new name with the old roles. The
// roles are an array of strings, searched by holds.
void OfficeBatchRoutes::set_caller(std::string name, json roles) {
  std::lock_guard l(m_);
  caller_ = std::move(name);
  roles_ = std::move(roles);
}

// Like the getters below, returns a copy made under the lock, so requests that arrive later don't
// change what the test is holding.
std::vector<OfficeBatchRoutes::Call> OfficeBatchRoutes::calls() const {
  std::lock_guard l(m_);
  return calls_;
}
json OfficeBatchRoutes::rounds() const {
  std::lock_guard l(m_);
  return rounds_;
}
json OfficeBatchRoutes::panels() const {
  std::lock_guard l(m_);
  return panels_;
}
json OfficeBatchRoutes::series() const {
  std::lock_guard l(m_);
  return series_;
}
int OfficeBatchRoutes::next_number() const {
  std::lock_guard l(m_);
  return next_no_;
}

// Stores the rounds and panels as they are now and gives the answer part that names the snapshot.
// Call it before the change, or the undo would bring back the changed state. The first id is u700;
// next_ also numbers new series, so ids may skip. The agreed list and the series are not part of a
// snapshot.
json OfficeBatchRoutes::undoable() {
  const std::string id = "u" + std::to_string(next_++);
  undos_.push_back({id, rounds_, panels_});
  return {{"undo", id}, {"undoInMs", 7000}};
}

// Order matters here: paths outside the term come first, then reads open to any caller, then the
// coord test that guards the changes. The lock is held to the end, and std::mutex can't be locked
// twice by one thread, so nothing called from here may use the public getters.
std::optional<CourseServer::Answer> OfficeBatchRoutes::serve(const CourseServer::Seen& s) {
  std::lock_guard l(m_);
  const std::string below = s.path.substr(kBatchUnitPath.size());
  // The third argument turns off exceptions: broken JSON gives a discarded value instead. That
  // value, an array or a bare number all become an empty object, so body.value below can fall back
  // to its defaults.
  json body = s.body.empty() ? json::object() : json::parse(s.body, nullptr, false);
  if (!body.is_object()) body = json::object();
  // Recorded before any route is chosen, so refused calls and unknown paths are in the list too. A
  // call without the idempotency header gets an empty key.
  calls_.push_back({s.method, below, s.header("idempotency-key").value_or(""), body});
  const auto parts = split(below);
  if (parts.empty()) return refuse(404, "No such route.");
  if (parts[0] == "me") return me();
  if (parts[0] == "wrenna")
    return reply(200, {{"on", wrenna_}, {"model", "ready"}, {"may", wrenna_}, {"own", false}, {"switch", true}});
  // The parts are terms, the term's key and wrenna. The one card repeats the offering id that was
  // asked about and moves it to week 7; nothing in the held state changes.
  if (parts.size() == 3 && parts[2] == "wrenna" && s.method == "POST")
    return reply(200, {{"ai", true},
                       {"cards", json::array({{{"id", "w1"},
                                               {"op", {{"kind", "move"}, {"off", body.value("off", "")}, {"w", 7}}},
                                               {"line", "Move DE 612 to weeks 7–9, clear of the elective."},
                                               {"check", {{"clears", 1}}},
                                               {"source", "wrenna"}}})},
                       {"nowPossible", json::array()}});
  if (parts[0] == "committees") return committees(s.method, parts, body);
  // An id works once, since its snapshot is erased after use; a second try or an unknown id gets
  // 409. Rounds and panels go back together, so an undo of a rounds change also drops panels added
  // after it.
  if (parts[0] == "undo" && parts.size() == 2 && s.method == "POST") {
    auto it = std::find_if(undos_.begin(), undos_.end(), [&](const Undo& u) { return u.id == parts[1]; });
    if (it == undos_.end()) return refuse(409, "Too late to undo that.");
    rounds_ = it->rounds;
    panels_ = it->panels;
    undos_.erase(it);
    return reply(200, {{"undone", parts[1]}});
  }
  // At least three parts are needed so that rest, which starts after terms and the term's key, has
  // a first item. The reads of rest[0] below depend on this.
  if (parts.size() < 3 || parts[0] != "terms") return refuse(404, "No such route.");
  const std::vector<std::string> rest(parts.begin() + 2, parts.end());
  const bool coord = holds(roles_, "coord");
  // Two of the three batches are fixed, one with a round and one without. The count of batches
  // that are set is therefore 1 while rounds_ is empty and 2 once the coordinator has saved a
  // round.
  if (rest[0] == "rounds" && s.method == "GET")
    return reply(
        200,
        {{"term", {{"name", "Autumn 2026"}}},
         {"set", rounds_.empty() ? 1 : 2},
         {"of", 3},
         {"batches",
          json::array(
              {{{"id", "BDes 1st Sem"},
                {"name", "BDes 1st Sem"},
                {"rounds", json::array({{{"kind", "review"}, {"n", 1}, {"starts", "2026-09-07"}, {"ends", nullptr}}})}},
               {{"id", kBatch}, {"name", kBatch}, {"rounds", rounds_}},
               {{"id", "MDes 1st Year ID"}, {"name", "MDes 1st Year ID"}, {"rounds", json::array()}}})}});
  // The list of the caller's own batches: one for a coordinator, and an empty list, not a refusal,
  // for others.
  if (rest[0] == "batch" && rest.size() == 1)
    return reply(200, {{"term", {{"name", "Autumn 2026"}}},
                       {"batches", coord ? json::array({{{"id", kBatch}, {"name", kBatch}}}) : json::array()}});
  // The path part must equal the batch's id exactly, spaces included. The test stands before the
  // reads and the changes, so neither can touch another batch.
  if (rest[0] == "batch" && rest.size() >= 2 && rest[1] != kBatch) return refuse(404, "No such batch.");
  if (rest[0] == "batch" && rest.size() == 2 && s.method == "GET") {
    auto q = s.query.find("month");
    return batch_page(q == s.query.end() ? "2026-08" : q->second);
  }
  // From here on each branch stands for a change, so this one test covers rounds, panels, plan and
  // visiting. The GET of the batch page has returned above and stays open to other roles.
  if (!coord) return refuse(403, "Only the batch coordinator changes the batch.");
  if (rest[0] == "batch" && rest.size() == 3 && rest[2] == "rounds" && s.method == "PUT") {
    json undo = undoable();
    // The sent list replaces the old one whole; a body without rounds clears it.
    rounds_ = body.value("rounds", json::array());
    return reply(200, undo);
  }
  if (rest[0] == "batch" && rest.size() >= 3 && rest[2] == "panels") {
    json undo = undoable();
    if (s.method == "POST") {
      // Numbers start at 1: with one panel held, the next gets 2. The number also goes into the
      // answer, since the caller needs it for the path of a later change or delete.
      const int n = static_cast<int>(panels_.size()) + 1;
      panels_.push_back(
          {{"n", n}, {"teachers", body.value("teachers", json::array())}, {"students", body["students"]}});
      undo["n"] = n;
      return reply(200, undo);
    }
    // The number in the path is compared as text, so a part that isn't a number simply doesn't
    // match. DELETE removes the panel and other methods overwrite its teachers and students. Both
    // return at once, which matters after erase, because the iterator can't be advanced then.
    for (auto it = panels_.begin(); it != panels_.end(); ++it)
      if (rest.size() == 4 && std::to_string((*it)["n"].get<int>()) == rest[3]) {
        if (s.method == "DELETE")
          panels_.erase(it);
        else
          (*it).update({{"teachers", body.value("teachers", json::array())}, {"students", body["students"]}});
        return reply(200, undo);
      }
    // The snapshot was taken before the search, so it is dropped again when no panel matched;
    // otherwise a refused call would leave an undo behind.
    undos_.pop_back();
    return refuse(404, "No such panel.");
  }
  // DELETE takes the agreement back and other methods give it. The answer has no undo id, because
  // agreed_ is not part of a snapshot.
  if (rest[0] == "plan") {
    agreed_ = s.method != "DELETE";
    return reply(200, json::object());
  }
  // Nothing is changed here, yet the answer carries a working undo id like the other changes.
  if (rest[0] == "visiting") return reply(200, undoable());
  return refuse(404, "No such route.");
}

// The identity answer for the caller set by the test. The role's standard capabilities come first
// and update adds to them, so the later entries win. Programmes and lanes are filled only for a
// coordinator.
CourseServer::Answer OfficeBatchRoutes::me() const {
  const bool coord = holds(roles_, "coord");
  json can = place_caps(roles_);
  can.update({{"office", true}, {"pubView", true}, {"export", true}});
  // The server gives a coordinator the batch page of the lanes they coordinate.
  if (coord) can.update({{"drafts", true}, {"send", true}, {"request", true}, {"batch", true}});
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
                     {"programmes", coord ? json::array({"BDes 2nd year"}) : json::array()},
                     {"lanes", coord ? json::array({kBatch}) : json::array()},
                     {"delegations", json::array()},
                     {"today", "2026-08-20"},
                     {"term", {{"key", OfficeRoutes::kTerm}, {"name", "Autumn 2026"}}},
                     {"claim", json::object()},
                     {"turnedOff", json::object()},
                     {"headless", false},
                     {"hasLead", true},
                     {"coordProgrammes", coord ? json::array({"BDes 2nd year"}) : json::array()}});
}

// BDes 3rd Sem in the board's draft: DE 611 in weeks 1-2 and DE 612 in weeks 4-6, which clashes with an elective.
CourseServer::Answer OfficeBatchRoutes::batch_page(const std::string& month) const {
  const bool coord = holds(roles_, "coord");
  // The braces around teacher make a list of one name, the same shape as the elective's teachers
  // below.
  auto row = [](const char* code, const char* title, const char* teacher) {
    return json{{"code", code},          {"title", title}, {"kind", "core"},       {"basket", ""},
                {"teachers", {teacher}}, {"credits", 3},   {"source", "catalogue"}};
  };
  json rows = json::array({row("DE 611", "Material Studies", "Teacher Three"),
                           row("DE 612", "Type and Image", "Teacher Four"),
                           {{"code", ""},
                            {"title", "Design for Repair"},
                            {"kind", "elective"},
                            {"basket", "E1"},
                            {"teachers", {"Teacher Two"}},
                            {"credits", 2},
                            {"source", "new"},
                            {"newCourse", {{"state", "waiting"}, {"committee", "DUGC"}}}}});
  // Only 2026-08 has visiting lines. Another month gets an empty list, though the page offers
  // 2026-09 as well.
  json lines = month == "2026-08" ? json::array({{{"who", "Guest Teacher"},
                                                  {"kind", "course"},
                                                  {"code", "DE 612"},
                                                  {"title", "Type and Image"},
                                                  {"weeks", {4, 5}},
                                                  {"days", 6}},
                                                 {{"who", "Guest Teacher"},
                                                  {"kind", "panel"},
                                                  {"n", 1},
                                                  {"students", 6},
                                                  {"counted", true},
                                                  {"days", 1}}})
                                  : json::array();
  // What still waits for the coordinator, in order: list and visit before the list is agreed,
  // visit alone afterwards.
  json needs = json::array({"visit"});
  if (!agreed_) needs.insert(needs.begin(), "list");
  // The parts must agree with each other. The clash key joins the offering ids o4 and o8, and its
  // week 5 lies inside the piece 4 to 6 of DE 612. The reply counts, 1 confirmed and 1 asked of 2,
  // match the two rows. DE 620 has no pieces, so it stands in the lane without a place in the
  // weeks.
  return reply(
      200,
      {{"batch", {{"id", kBatch}, {"name", kBatch}, {"year", 2}, {"disc", ""}, {"kind", ""}, {"finalYear", false}}},
       {"term",
        {{"key", OfficeRoutes::kTerm},
         {"name", "Autumn 2026"},
         {"start", "2026-08-03"},
         {"end", "2026-11-13"},
         {"published", false},
         {"laidOut", true},
         {"history", false}}},
       {"may", {{"agree", coord}, {"rounds", coord}, {"wrenna", coord && wrenna_}}},
       {"needs", needs},
       {"list",
        {{"state", agreed_ ? "agreed" : "waiting"},
         {"rows", rows},
         {"hash", "l1"},
         {"agreed",
          agreed_ ? json{{"by", "Teacher Three"}, {"at", "2026-08-20 10:00:00"}, {"forNote", ""}} : json(nullptr)},
         {"deadline", "2026-08-28"}}},
       {"visiting",
        {{"month", month},
         {"months", {"2026-08", "2026-09"}},
         {"lines", lines},
         {"check", {{"state", "waiting"}, {"hash", "v1"}}},
         {"sent", false},
         {"checkable", coord}}},
       {"source", "draft"},
       {"lane", json::array({{{"off", "o3"},
                              {"code", "DE 611"},
                              {"title", "Material Studies"},
                              {"fac", {"Teacher Three"}},
                              {"clash", false},
                              {"type", "Course"},
                              {"pieces", json::array({json::array({1, 2})})}},
                             {{"off", "o4"},
                              {"code", "DE 612"},
                              {"title", "Type and Image"},
                              {"fac", {"Teacher Four"}},
                              {"clash", true},
                              {"type", "Course"},
                              {"pieces", json::array({json::array({4, 6})})}},
                             {{"off", "o9"},
                              {"code", "DE 620"},
                              {"title", "Design History"},
                              {"fac", {"Teacher Four"}},
                              {"clash", false},
                              {"type", "Course"},
                              {"pieces", json::array()}}})},
       {"weeks", batch_weeks()},
       {"clashes", json::array({{{"key", "o4|o8"},
                                 {"ws", {5}},
                                 {"a", {{"off", "o4"}, {"code", "DE 612"}, {"title", "Type and Image"}}},
                                 {"b", {{"off", "o8"}, {"code", "DE 801"}, {"title", "Open Elective"}}},
                                 {"accepted", false},
                                 {"hard", true},
                                 {"mine", true}}})},
       {"replies",
        {{"asked", "2026-08-18 09:00:00"},
         {"due", "2026-08-28"},
         {"reminded", nullptr},
         {"counts", {{"confirmed", 1}, {"of", 2}, {"asked", 1}, {"notReplied", 0}}},
         {"rows", json::array({{{"name", "Teacher Three"}, {"code", "DE 611"}, {"off", "o3"}, {"state", "confirmed"}},
                               {{"name", "Teacher Four"}, {"code", "DE 612"}, {"off", "o4"}, {"state", "asked"}}})}}},
       {"rounds", rounds_},
       {"panels", panels_},
       {"coguides", json::array()},
       {"people", kPeople},
       {"who", {{"coordinators", {caller_}}, {"you", caller_}, {"ttc", {"Teacher Two"}}, {"head", {"Teacher One"}}}}});
}

// Reading is open to each caller, with edit telling the page whether to offer changes; past the
// GET only the office role gets on.
CourseServer::Answer OfficeBatchRoutes::committees(const std::string& method, const std::vector<std::string>& parts,
                                                   const json& body) {
  const bool office = holds(roles_, "office");
  if (method == "GET")
    return reply(200, {{"edit", office},
                       {"series", series_},
                       {"nextNo", next_no_},
                       {"kinds", {"dfm", "discipline", "dugc", "dpgc", "other"}},
                       {"programmes", {"BDes", "MDes Industrial Design"}},
                       {"people", json::array({{{"pid", "1"}, {"name", "Teacher One"}},
                                               {{"pid", "2"}, {"name", "Teacher Two"}},
                                               {{"pid", "3"}, {"name", "Teacher Three"}}})}});
  if (!office) return refuse(403, "The office keeps the meeting series.");
  // Handled before the name test below, because this body carries only next. The type is tested
  // before the value is read as an int, so a missing value, text, 2.5 or 0 gets a 400 and 1 is the
  // lowest number taken.
  if (method == "PUT" && parts.size() == 2 && parts[1] == "number") {
    if (!body.contains("next") || !body["next"].is_number_integer() || body["next"].get<int>() < 1)
      return refuse(400, "Give the next number as a whole number.");
    next_no_ = body["next"].get<int>();
    return reply(200, {{"nextNo", next_no_}});
  }
  // Both texts are proved present here, which lets the POST below read them without defaults. A
  // nameless body gets this 400 even on a path that would otherwise end in 404.
  if (body.value("name", "").empty() || body.value("short", "").empty())
    return refuse(400, "A series needs a name and a short name.");
  if (method == "POST" && parts.size() == 1) {
    const std::string kind = body.value("kind", "other");
    const json seats = body.value("seats", json::array());
    // Only the word "own" gives the series its own numbering; a missing or different value means
    // shared.
    json s = series_of("s" + std::to_string(next_++), kind, body["name"], body["short"],
                       body.value("numbering", "") == "own", body.value("nextOwn", json(nullptr)), seats);
    // Replaces the defaults of series_of with what was sent, or with an empty text and zeros, so a
    // test sees 0 and not 3, 2 or 7 when the page left a field out.
    s["programme"] = body.value("programme", "");
    s["notice"] = body.value("notice", 0);
    s["cutoff"] = body.value("cutoff", 0);
    s["fix"] = body.value("fix", 0);
    s["sent"] = body;  // what came, for the test to read
    series_.push_back(s);
    return reply(200, {{"id", s["id"]}});
  }
  return refuse(404, "No such route.");
}

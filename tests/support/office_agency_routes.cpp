/*
 * Answers the agency, unit, office and sign-up requests of the HTTPS double from JSON held in
 * memory. The constructor fills that state and then registers one handler for the path prefixes. A
 * request enters at serve(), which cuts off the common prefix, records the call and passes the
 * split path to agency(), units(), office() or signup(). Writes change the held JSON in place, so
 * later reads show them, and tests see the same state through the accessors. serve() holds m_
 * until the answer is built, so handlers must not call the accessors, which lock m_ themselves.
 */
#include "support/office_agency_routes.h"

#include <algorithm>
#include <ctime>

#include "support/answers.h"
#include "support/signin_service.h"

using nlohmann::json;
using namespace office_double;

namespace {
// The closing slash matters: serve() strips exactly this length, so what is left starts with a
// name, as in "office/radar".
const std::string kAgencyApi = "/kelm-api/v1/";
const std::string kAgencyUnitPath = std::string("units/") + OfficeUnitsRoutes::kUnit;


// The desks the double's chart holds: two committees and the office, with a sealed desk the page shows but never
// offers.
const std::vector<std::pair<std::string, std::vector<std::string>>> kGroups = {{"committees", {"dpc", "dfm"}},
                                                                               {"office", {"office", "classreps"}}};

// Built afresh for each call, so a caller may change its copy. agency() takes the desks that can
// get an assistant from "desks" here, not from kGroups: "head" can be proposed for although no
// chart group lists it, and "classreps" is refused as unknown because it stands only under
// "notCreatable". The desk "dpc" has approvers, check-ins and a budget as well, while "dfm" and
// "office" have empty action lists.
json registry() {
  return {{"me", {{"role", "head"}}},
          {"reads",
           json::array(
               {{{"key", "minutes"}, {"area", "meetings"}, {"cls", "A"}, {"roles", {"head", "chair"}}},
                {{"key", "calendar"}, {"area", "calendar"}, {"cls", "A"}, {"roles", {"head", "chair", "office"}}}})},
          {"actions",
           json::array(
               {{{"key", "draft-agenda"}, {"cls", "A"}, {"kind", "agenda"}, {"roles", {"chair", "head"}}},
                {{"key", "draft-minutes"}, {"cls", "A"}, {"kind", "minutes"}, {"hold", 10}, {"roles", {"chair"}}}})},
          {"checkins", {"work"}},
          {"never", {"send without a yes"}},
          {"phase", {{"campusMin", 10}, {"campusMax", 600}, {"campusStep", 10}, {"agencyCap", 1200}}},
          {"desks",
           {{"head",
             {{"role", "head"},
              {"reads", {"calendar"}},
              {"actions", json::array({{{"action", "draft-agenda"}, {"approver", "head"}, {"second", "none"}}})}}},
            {"dpc",
             {{"role", "chair"},
              {"reads", {"minutes"}},
              {"actions", json::array({{{"action", "draft-agenda"}, {"approver", "chair"}, {"second", "none"}}})},
              {"approvers", {{"draft-agenda", {"chair", "head"}}, {"draft-minutes", {"chair"}}}},
              {"checkins", "work"},
              {"budget", 30}}},
            {"dfm", {{"role", "convener"}, {"reads", {"calendar"}}, {"actions", json::array()}}},
            {"office", {{"role", "office"}, {"reads", {"calendar"}}, {"actions", json::array()}}}}},
          {"notCreatable", {{"classreps", "sealed"}}}};
}
}  // namespace

// today_ is set before the body runs, which the day() calls below rely on. Dates made with day()
// move with the test's today; those written out stay fixed.
OfficeAgencyRoutes::OfficeAgencyRoutes(CourseServer& server, std::string today) : today_(std::move(today)) {
  draft_ = {{"id", "d7"},
            {"version", 2},
            {"title", "Agenda of DPC 14"},
            {"kind", "agenda"},
            {"desk", "dpc"},
            {"assistant", "Agenda desk"},
            {"assistantId", "100"},
            {"state", "waiting"},
            {"action", "send-agenda"},
            {"approver", "chair"},
            {"second", "head"},
            {"holders", {{"chair", 1}, {"head", 1}}},
            {"keys", json::array()},
            {"sources", json::array({"minutes", "calendar"})},
            {"meeting", {{"name", "DPC"}, {"number", 14}, {"day", day(5)}, {"members", {"Meena Shah", "Asha Kiran"}}}},
            {"lines", json::array({{{"text", "1. Confirm the minutes of DPC 13"}, {"ai", false}},
                                   {{"text", "2. Studio hours next term"}, {"ai", true}}})},
            {"send", {{"state", ""}}},
            {"may", {{"yes", true}, {"back", true}, {"drop", true}, {"undo", false}}}};
  // The two entries differ on purpose for the reader of the list: r1 is fresh with an unchanged
  // source and has a version, r2 is stale with a changed source, has no version and names its
  // unit. "age" is stored text and is not worked out from "checked", so a change to one date here
  // does not change the other.
  rules_ = json::array({{{"id", "r1"},
                         {"title", "Academic regulations 2026"},
                         {"issuer", "Varo Institute senate"},
                         {"url", "https://senate.varo.edu/regulations-2026.pdf"},
                         {"version", "2026"},
                         {"versionDate", "2026-06-01"},
                         {"audience", "everyone"},
                         {"licence", "public"},
                         {"scope", "institution"},
                         {"checked", day(-30)},
                         {"checkedBy", "Meena Shah"},
                         {"age", "fresh"},
                         {"source", {{"state", "same"}, {"looked", day(-3)}}},
                         {"mayCurate", true}},
                        {{"id", "r2"},
                         {"title", "Studio safety rules"},
                         {"issuer", "Varo workshop committee"},
                         {"url", "https://workshop.varo.edu/safety"},
                         {"audience", "everyone"},
                         {"licence", "internal"},
                         {"scope", "unit"},
                         {"unit", {{"slug", OfficeUnitsRoutes::kUnit}, {"short", "Varo"}}},
                         {"checked", "2025-12-01"},
                         {"checkedBy", "Om Pai"},
                         {"age", "stale"},
                         {"source", {{"state", "changed"}, {"changed", day(-2)}}},
                         {"mayCurate", true}}});
  // The ids and names are used elsewhere: m2 is the ended member whose pack h1 is below and whom
  // the audit entry names, and units() looks up a pack's receiver in this list.
  members_ = json::array({{{"id", "m1"}, {"name", "Meena Shah"}, {"role", "head"}, {"state", "active"}, {"me", true}},
                          {{"id", "m2"}, {"name", "Ravi Menon"}, {"role", "faculty"}, {"state", "ended"}},
                          {{"id", "m3"}, {"name", "Asha Kiran"}, {"role", "faculty"}, {"state", "active"}},
                          {{"id", "m4"}, {"name", "Om Pai"}, {"role", "office"}, {"state", "active"}},
                          {{"id", "m5"}, {"name", "Lata Iyer"}, {"role", "student"}, {"state", "active"}}});
  // "to" starts as null, meaning no receiver yet; units() fills it with a member's name and puts
  // the id beside it as "toId".
  packs_ = json::array({{{"id", "h1"},
                         {"from", "Ravi Menon"},
                         {"fromId", "m2"},
                         {"event", "end"},
                         {"made", today_},
                         {"to", nullptr},
                         {"state", "open"},
                         {"mayWrite", true},
                         {"unit", OfficeUnitsRoutes::kUnit},
                         {"items",
                          {{"courses", json::array({{{"title", "Form Studio"}}})},
                           {"requests", 1},
                           {"invitations", 0},
                           {"projects", json::array()},
                           {"curator", true}}}}});
  applications_ = json::array({{{"id", "a1"},
                                {"name", "Kiran Rao"},
                                {"email", "kiran@example.org"},
                                {"institution", "Freelance designer"},
                                {"asked", today_},
                                {"state", "waiting"},
                                {"reason", "To follow the open studio courses."}}});
  joining_ = json::array({{{"id", "j1"},
                           {"name", "Nila Bose"},
                           {"email", "nila@varo.edu"},
                           {"role", "faculty"},
                           {"unit", "Varo"},
                           {"state", "open"},
                           {"asked", today_},
                           {"mayAnswer", true}}});
  schools_ = json::array({{{"name", "Varo Institute"},
                           {"domains", json::array({{{"domain", "varo.edu"}, {"subdomains", true}}})},
                           {"units", json::array({{{"short", "Varo"}, {"name", "School of Varo Design"}}})}}});

  // The handler keeps a bare pointer to this object, so the object must stay alive and in place
  // for as long as the server may call it. Registering comes after all the state is filled, so no
  // request can meet half-built data.
  auto h = [this](const CourseServer::Seen& s) { return serve(s); };
  for (const char* prefix : {"agency/", "office/", "signup/", "units/handovers/"})
    server.route(SignInService::kApiHost, kAgencyApi + prefix, h);
  // Only these parts of the unit's path are taken here. Longer paths below them, such as
  // "/rules/r2/checked", are expected to reach units() through the same entries.
  for (const char* rest : {"/rules", "/handovers", "/members", "/projects", "/audit"})
    server.route(SignInService::kApiHost, kAgencyApi + kAgencyUnitPath + rest, h);
}

// Gives the date that lies offset days from today_, which must be written YYYY-MM-DD. It takes no
// lock, so handlers that already hold m_ can call it.
std::string OfficeAgencyRoutes::day(int offset) const {
  std::tm t{};
  strptime(today_.c_str(), "%Y-%m-%d", &t);
  t.tm_hour = 12;
  t.tm_mday += offset;
  // Called for its side effect: it brings an out-of-range day of the month back into a real date
  // in t. With today 2026-08-20 and offset 14 the day is 34, which becomes 2026-09-03. It works in
  // UTC, so the machine's time zone cannot move the date.
  timegm(&t);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
  return buf;
}

std::vector<OfficeAgencyRoutes::Call> OfficeAgencyRoutes::calls() const {
  std::lock_guard l(m_);
  return calls_;
}

// The path must match exactly in the form serve() records it, without "/kelm-api/v1/", for example
// "signup/review/a1".
int OfficeAgencyRoutes::count(const std::string& method, const std::string& path) const {
  std::lock_guard l(m_);
  return static_cast<int>(
      std::count_if(calls_.begin(), calls_.end(), [&](const Call& c) { return c.method == method && c.path == path; }));
}

// Searches from the newest call back. When nothing matches it returns a default Call, so a test
// that must tell the two apart should ask count() first.
OfficeAgencyRoutes::Call OfficeAgencyRoutes::last(const std::string& method, const std::string& path) const {
  std::lock_guard l(m_);
  for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
    if (it->method == method && it->path == path) return *it;
  return {};
}

// This and the next three accessors return copies made under the lock, so a test can keep one as a
// snapshot while later requests change the state.
json OfficeAgencyRoutes::assistants() const {
  std::lock_guard l(m_);
  return assistants_;
}
json OfficeAgencyRoutes::rules() const {
  std::lock_guard l(m_);
  return rules_;
}
json OfficeAgencyRoutes::packs() const {
  std::lock_guard l(m_);
  return packs_;
}
json OfficeAgencyRoutes::schools() const {
  std::lock_guard l(m_);
  return schools_;
}

std::optional<CourseServer::Answer> OfficeAgencyRoutes::serve(const CourseServer::Seen& s) {
  const std::string path = s.path.substr(kAgencyApi.size());
  // An empty body becomes an empty object, so that value() and contains() work in the handlers.
  // Text that is not JSON gives a discarded value instead of an exception, and the call is still
  // recorded.
  json body = s.body.empty() ? json::object() : json::parse(s.body, nullptr, false);
  std::lock_guard l(m_);
  // Recorded before any routing, so calls that end in a refusal count as well.
  calls_.push_back({s.method, path, body, s.query});
  const auto p = split(path);
  if (p[0] == "agency") {
    // agency() reads p[2] at once, so this length check must stay in front of it.
    if (p.size() < 3 || p[1] != OfficeUnitsRoutes::kUnit)
      return refuse(404, "office-agency-none", "No agency for this unit.");
    return agency(s.method, p, body);
  }
  if (p[0] == "office") return office(p);
  if (p[0] == "signup") return signup(s.method, p, body);
  return units(s.method, p, body, s);
}

// Lays out the desks of kGroups, each with the assistant state "none", and then overlays what
// assistants_ holds. It runs under the lock taken in serve().
json OfficeAgencyRoutes::chart() const {
  json groups = json::array();
  for (const auto& [group, desks] : kGroups) {
    json list = json::array();
    for (const auto& key : desks) {
      json desk = {{"key", key},    {"kind", group == "committees" ? "committee" : "role"},
                   {"phase", "P1"}, {"source", group == "committees" ? "committees" : "roles"},
                   {"held", true},  {"assistant", {{"key", key}, {"state", "none"}}}};
      if (key == "classreps") desk["sealed"] = "classreps";
      // A retired assistant leaves its desk at "none". At most one other can match, since agency()
      // refuses a second one for a desk that is taken. "version" is null until the first yes, and
      // "proposal" is null once that yes is given.
      for (const auto& a : assistants_)
        if (a["desk"] == key && a["state"] != "retired")
          desk["assistant"] = {{"key", key},        {"state", a["state"]},     {"id", a["id"]},
                               {"name", a["name"]}, {"version", a["version"]}, {"proposal", a["proposal"]}};
      list.push_back(desk);
    }
    groups.push_back({{"key", group}, {"desks", list}});
  }
  return {{"unit", {{"slug", OfficeUnitsRoutes::kUnit}}},
          {"me", {{"role", "head"}, {"may", {{"read", true}, {"act", true}, {"write", true}}}}},
          {"state", "on"},
          {"assistants", assistants_.size()},
          {"head", {{"held", true}, {"acting", false}}},
          {"cos", {{"state", "none"}}},
          {"groups", groups},
          {"helpers", json::array({{{"key", "calendar"}, {"state", "built"}, {"on", true}}})}};
}

// The checks run from the general reads to single drafts and then to assistants. A request that no
// branch takes falls through to the 404 for its kind, so the order of the blocks decides which
// refusal it gets.
CourseServer::Answer OfficeAgencyRoutes::agency(const std::string& method, const std::vector<std::string>& p,
                                                const json& body) {
  const std::string what = p[2];
  if (method == "GET" && p.size() == 3) {
    if (what == "me") return reply(200, {{"on", true}, {"role", "head"}, {"tabs", {"chart", "board"}}});
    if (what == "chart") return reply(200, chart());
    if (what == "registry") return reply(200, registry());
    if (what == "assistants") return reply(200, {{"assistants", assistants_}});
    // capMin repeats the agencyCap of registry(), 1200; change the two together.
    if (what == "work")
      return reply(200, {{"runner", {{"on", true}}},
                         {"agency", "on"},
                         {"month", {{"usedMin", 0}, {"capMin", 1200}}},
                         {"tasks", json::array()},
                         {"runs", json::array()}});
    if (what == "board") return reply(200, {{"items", json::array({draft_})}});
    // An assistant is listed while its "proposal" is not null, that is from its creation until the
    // yes. One just created appears with version 1, and after versions/1/yes it is gone from here.
    if (what == "needs" || what == "mine") {
      json proposals = json::array();
      for (const auto& a : assistants_)
        if (!a["proposal"].is_null())
          proposals.push_back({{"id", a["id"]}, {"name", a["name"]}, {"desk", a["desk"]}, {"version", a["proposal"]}});
      return reply(200, {{"items", json::array()}, {"proposals", proposals}, {"drafts", json::array()}});
    }
  }
  // The agency routes a request to the committee desk's assistant.
  if (method == "POST" && what == "route")
    return reply(200, {{"desk", "dpc"},
                       {"assistant", "100"},
                       {"name", "Agenda desk"},
                       {"state", "active"},
                       {"action", "send-agenda"},
                       {"why", {"agenda", "meeting"}},
                       {"sure", true}});
  if (what == "drafts" && p.size() >= 4 && p[3] == draft_["id"]) {
    if (method == "GET" && p.size() == 4) return reply(200, draft_);
    if (method == "POST" && p.size() == 5 && p[4] == "back") {
      // A missing note counts as an empty one, and either is refused before the draft changes.
      if (body.value("note", std::string()).empty())
        return refuse(400, "office-agency-note", "Say why it goes back.");
      // draft_ itself is changed, so the board and a later GET show it as sent back with each
      // permission off.
      draft_["state"] = "sent_back";
      draft_["may"] = {{"yes", false}, {"back", false}, {"drop", false}, {"undo", false}};
      return reply(200, {{"draft", draft_}});
    }
  }
  if (what != "assistants") return refuse(404, "office-agency-none", "No such agency route.");
  if (method == "POST" && p.size() == 3) {
    const std::string desk = body.value("desk", std::string());
    // The local copy is not const, because the role is read from it with operator[] below; the
    // contains() test keeps that from adding an empty desk.
    json known = registry()["desks"];
    if (!known.contains(desk)) return refuse(400, "office-agency-desk-unknown", "Choose one of the unit's desks.");
    for (const auto& a : assistants_)
      if (a["desk"] == desk && a["state"] != "retired")
        return refuse(409, "office-agency-desk-taken", "This desk has an assistant already.");
    json job = body;
    // The role comes from the registry and replaces any role the body sent.
    job["role"] = known[desk]["role"];
    // A new assistant has no version in force: "version" is null and "proposal" is 1, pointing at
    // the single entry in "versions" whose "yes" is false. The id is a string made from next_, the
    // counter that new rules draw on too, so ids of one kind can have gaps.
    json a = {{"id", std::to_string(next_++)},
              {"desk", desk},
              {"name", body.value("name", std::string())},
              {"kind", "agent"},
              {"state", "proposed"},
              {"dataClass", "A"},
              {"version", nullptr},
              {"proposal", 1},
              {"at", today_},
              {"versions",
               json::array(
                   {{{"version", 1}, {"job", job}, {"hash", std::string(64, 'a')}, {"at", today_}, {"yes", false}}})}};
    assistants_.push_back(a);
    return reply(200, a);
  }
  for (auto& a : assistants_) {
    // The length is tested first, so p[3] is not read on a shorter path.
    if (p.size() < 4 || a["id"] != p[3]) continue;
    if (method == "GET" && p.size() == 4) return reply(200, a);
    // A path such as "agency/<unit>/assistants/<id>/versions/1/yes" splits into seven parts, with
    // the version at p[5].
    if (method == "POST" && p.size() == 7 && p[4] == "versions" && p[6] == "yes") {
      const int v = std::stoi(p[5]);
      // Once a yes is given "proposal" is null, which equals no number, so a second yes for the
      // same version gets the 409 as well.
      if (a["proposal"] != v) return refuse(409, "office-agency-no-yes", "That version does not wait for a yes.");
      for (auto& version : a["versions"])
        if (version["version"] == v) version["yes"] = true;
      // After the head's first yes an assistant starts paused.
      a["version"] = v;
      a["proposal"] = nullptr;
      // Only a first yes moves the state; an assistant in another state keeps it.
      if (a["state"] == "proposed") a["state"] = "paused";
      return reply(200, a);
    }
    if (method == "POST" && p.size() == 5 && p[4] == "switch") {
      // A body without "on" counts as off and pauses the assistant.
      a["state"] = body.value("on", false) ? "active" : "paused";
      return reply(200, a);
    }
    // The runner finds nothing waiting for the assistant.
    if (method == "POST" && p.size() == 5 && p[4] == "run") return reply(200, {{"ok", false}, {"why", "idle"}});
    if (method == "POST" && p.size() == 5 && p[4] == "retire") {
      // The entry stays in assistants_ and is still listed, but its desk is free again for a new
      // proposal.
      a["state"] = "retired";
      return reply(200, a);
    }
  }
  return refuse(404, "office-agency-none", "No such assistant.");
}

// Searches the title alone, with both sides put through lower(), and an empty q keeps the whole
// list. For example "safety" finds r2, "Studio safety rules", and leaves out r1. The writes in
// units() answer with it too, so the caller gets the full list back after a change.
json OfficeAgencyRoutes::rules_answer(const std::string& q) const {
  json list = json::array();
  for (const auto& r : rules_)
    if (q.empty() || answers::lower(r["title"].get<std::string>()).find(answers::lower(q)) != std::string::npos) list.push_back(r);
  return {{"rules", list}, {"mayCurate", true}, {"head", true}, {"curators", json::array()}};
}

CourseServer::Answer OfficeAgencyRoutes::units(const std::string& method, const std::vector<std::string>& p,
                                               const json& body, const CourseServer::Seen& s) {
  // This has to come first: in "units/handovers/..." the second part is not a unit, so p[2] would
  // be misread as the kind of request. The unit's own packs are answered further down.
  if (p.size() >= 2 && p[1] == "handovers") return reply(200, {{"packs", json::array()}});
  const std::string what = p.size() > 2 ? p[2] : "";
  if (what == "members") return reply(200, {{"members", members_}});
  if (what == "projects")
    return reply(
        200, {{"projects", json::array({{{"title", "Clay printing"}, {"pi", "Meena Shah"}, {"since", day(-60)}}})}});
  if (what == "audit")
    return reply(200, {{"entries", json::array({{{"who", "Meena Shah"},
                                                 {"action", "ended"},
                                                 {"about", "Ravi Menon"},
                                                 {"at", today_ + "T09:30:00Z"},
                                                 {"detail", ""}}})}});
  if (what == "rules") {
    if (method == "GET") {
      auto it = s.query.find("q");
      return reply(200, rules_answer(it == s.query.end() ? "" : it->second));
    }
    if (p.size() == 3) {
      const std::string url = body.value("url", std::string());
      if (url.rfind("https://", 0) != 0)
        return refuse(400, "office-rule-url", "An official address that starts with https://.");
      for (const auto& r : rules_)
        if (r["url"] == url) return refuse(409, "office-rule-there", "That address is in this library already.");
      // The body's fields are kept, then the ones the server decides are written over them, so a
      // caller cannot add an entry that is already marked as checked.
      json r = body;
      r["id"] = "r" + std::to_string(next_++);
      r["checked"] = nullptr;
      r["age"] = "never";
      r["source"] = {{"state", "none"}};
      r["mayCurate"] = true;
      rules_.push_back(r);
      return reply(200, rules_answer(""));
    }
    // Answers with the list as it stands; no entry's source or age changes.
    if (p.size() == 4 && p[3] == "recheck") return reply(200, rules_answer(""));
    for (auto& r : rules_) {
      if (p.size() != 5 || r["id"] != p[3]) continue;
      // Checking r2 turns it from stale to fresh and its source from changed to same, and the
      // whole new "source" object drops the old "changed" date.
      if (p[4] == "checked") {
        r["checked"] = today_;
        r["checkedBy"] = "Meena Shah";
        r["age"] = "fresh";
        r["source"] = {{"state", "same"}, {"looked", today_}};
        return reply(200, rules_answer(""));
      }
    }
    return refuse(404, "office-rule-none", "No such entry in this library.");
  }
  if (what == "handovers") {
    if (method == "GET") return reply(200, {{"packs", packs_}, {"head", true}});
    for (auto& pack : packs_) {
      if (p.size() != 4 || pack["id"] != p[3]) continue;
      // The page sends a member's id and the pack gets both forms: "m3" sets "to" to "Asha Kiran"
      // and "toId" to "m3". A body with only a note leaves the receiver alone.
      if (body.contains("to")) {
        for (const auto& m : members_)
          if (m["id"] == body["to"]) pack["to"] = m["name"];
        pack["toId"] = body["to"];
      }
      if (body.contains("note")) pack["note"] = body["note"];
      return reply(200, {{"packs", packs_}, {"head", true}});
    }
  }
  return refuse(404, "unit-none", "That is not there (or not yours to see).");
}

// Takes no method and changes nothing, so each path has one fixed answer, apart from the dates. In
// the radar each item's "source" must be a key of "sources". Item i3 began 20 days ago and ends in
// 5, so it overlaps the span from today to day(14) without starting in it.
CourseServer::Answer OfficeAgencyRoutes::office(const std::vector<std::string>& p) {
  if (p.size() == 2 && p[1] == "radar")
    return reply(
        200, {{"from", today_},
              {"to", day(14)},
              {"items", json::array({{{"id", "i1"},
                                      {"date", today_},
                                      {"title", "Fee payment closes"},
                                      {"group", "calendar"},
                                      {"kind", "deadline"},
                                      {"source", "cal"}},
                                     {{"id", "i2"},
                                      {"date", day(3)},
                                      {"time", "10:00"},
                                      {"title", "Form Studio jury"},
                                      {"group", "course"},
                                      {"kind", "jury"},
                                      {"courseTitle", "Form Studio"},
                                      {"source", "form"}},
                                     {{"id", "i3"},
                                      {"date", day(-20)},
                                      {"end", day(5)},
                                      {"title", "Mid-semester exams"},
                                      {"group", "exam"},
                                      {"kind", "exam"},
                                      {"source", "cal"}},
                                     {{"id", "i4"},
                                      {"date", day(7)},
                                      {"title", "Annual report"},
                                      {"group", "project"},
                                      {"kind", "report"},
                                      {"projectTitle", "Clay printing"},
                                      {"source", "clay"}}})},
              {"sources",
               {{"cal", {{"kind", "calendar"}, {"label", "Academic calendar 2026-27"}, {"checked", day(-10)}}},
                {"form", {{"kind", "course"}, {"label", "Form Studio"}, {"checked", today_}}},
                {"clay", {{"kind", "project"}, {"label", "Clay printing"}, {"checked", today_}, {"sample", true}}}}},
              {"unknown", json::array({{{"what", "holidays"}, {"institution", "Varo Institute"}}})}});
  // "days" is written out as 7 and must agree with the day(7) beside it.
  if (p.size() == 2 && p[1] == "projects")
    return reply(
        200,
        {{"projects",
          json::array(
              {{{"repo", "meena/clay-printing"},
                {"title", "Clay printing"},
                {"sponsor", "Design council"},
                {"role", "pi"},
                {"nextReport", {{"due", day(7)}}},
                {"budget", {{"sanctioned", 500000}, {"spent", 125000}, {"committed", 25000}}},
                {"currency", "INR"},
                {"alerts",
                 json::array({{{"kind", "report"}, {"date", day(7)}, {"days", 7}, {"title", "Annual report"}}})}}})}});
  // The part between "office" and "calendar" is not looked at. The term runs from 60 days back to
  // 40 ahead, so today is inside it.
  if (p.size() >= 3 && p[2] == "calendar")
    return reply(200, {{"terms", json::array({{{"name", "This term"}, {"start", day(-60)}, {"end", day(40)}}})}});
  return refuse(404, "office-none", "No such route.");
}

CourseServer::Answer OfficeAgencyRoutes::signup(const std::string& method, const std::vector<std::string>& p,
                                                const json& body) {
  // A lambda rather than a stored value, so the answer is put together from the lists as they are
  // when the page asks.
  auto review = [this] {
    return json{{"may", {{"applications", true}, {"joining", true}, {"schools", true}, {"addSchool", true}}},
                {"applications", applications_},
                {"groups", {"vorra-guests", "vorra-alumni", "vorra-experts", "vorra-students"}},
                {"joining", joining_},
                {"schools", schools_}};
  };
  if (method == "GET" && p.size() == 2 && p[1] == "review") return reply(200, review());
  if (method == "POST" && p.size() == 2 && p[1] == "schools") {
    const std::string domain = body.value("domain", std::string());
    // A name without a dot, or a mail domain open to everyone, is refused before anything is
    // added.
    if (domain == "gmail.com" || domain.find('.') == std::string::npos)
      return refuse(400, "signup-domain", "That domain cannot prove an institution.");
    json units = json::array();
    // The body is const, and reading a missing key from it with operator[] is not allowed, so
    // contains() has to guard it. Without a unitName the school is added with an empty list of
    // units.
    if (body.contains("unitName"))
      units.push_back({{"short", body.value("unitSlug", std::string())}, {"name", body["unitName"]}});
    schools_.push_back(
        {{"name", body.value("name", std::string())},
         {"domains", json::array({{{"domain", domain}, {"subdomains", body.value("subdomains", false)}}})},
         {"units", units}});
    return reply(200, {{"schools", schools_}});
  }
  if (method == "POST" && p.size() == 3 && p[1] == "review") {
    // One path serves both lists, so the id decides: "a1" is found here and "j1" in the loop
    // below. Ids must therefore stay distinct across the two.
    for (auto& a : applications_) {
      if (a["id"] != p[2]) continue;
      // A missing "yes" counts as a refusal. An approval without a group gives "vorra-guests", and
      // a declined application gets no "group" at all.
      const bool yes = body.value("yes", false);
      a["state"] = yes ? "approved" : "declined";
      if (yes) a["group"] = body.value("group", std::string("vorra-guests"));
      return reply(200, {{"mailed", true}});
    }
    for (auto& j : joining_) {
      if (j["id"] != p[2]) continue;
      j["state"] = body.value("yes", false) ? "approved" : "declined";
      // An answered request stays in the list, and this flag tells the page that it can no longer
      // be answered.
      j["mayAnswer"] = false;
      return reply(200, {{"ok", true}});
    }
  }
  return refuse(404, "signup-none", "No such route.");
}

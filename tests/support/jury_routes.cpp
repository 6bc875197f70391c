/*
 * Plays the jury part of an office API for tests, holding one jury with its panels, students,
 * notes and live state as JSON. The constructor routes the paths to serve, which logs the call,
 * changes the state and answers mostly with a fresh record() or day(). Nothing derived is stored:
 * orders, checks and permissions are worked out anew from the state for each answer. split, order,
 * record, live and day take no lock themselves; seed, next_elsewhere and serve hold m_ while
 * calling them. A jury has to come from seed or a POST before the routes below a jury answer.
 */
#include "support/jury_routes.h"

#include <algorithm>

#include "support/office_answers.h"
#include "support/office_routes.h"
#include "support/signin_service.h"

using nlohmann::json;
using office_answers::reply;

namespace {
// serve cuts this prefix off by its length, so the routes that lie below it must be registered
// with exactly this string.
const std::string kJuryUnitPath = std::string("/kelm-api/v1/office/") + OfficeRoutes::kUnit;
const char* kPeople[] = {"Asha Menon", "Ravi Kulkarni", "Meera Iyer", "Joseph Thomas", "Farah Siddiqui", "Karthik Rao"};
const char* kRooms[][2] = {{"st1", "Studio 1"}, {"st2", "Studio 2"}, {"jr", "Jury room"}};

// Minutes since midnight as hh:mm: 570 gives "09:30". Hours do not wrap, so 1500 would give
// "25:00".
std::string clock(int minutes) {
  char out[16];
  std::snprintf(out, sizeof out, "%02d:%02d", minutes / 60, minutes % 60);
  return out;
}

// A null key (a panel without a room) and an unknown key both give an empty name. The is_string
// test comes first because get<std::string>() throws on other types.
std::string room_name(const json& key) {
  for (const auto& r : kRooms)
    if (key.is_string() && key.get<std::string>() == r[0]) return r[1];
  return "";
}
}  // namespace

// Ids run from s1. Guides come from the first four of kPeople in turn: s1 gets index 1, s3 index
// 3, s4 index 0. The routes keep the this pointer, so the object must stay at its address for as
// long as the server may call them.
JuryRoutes::JuryRoutes(CourseServer& server, int students) {
  students_ = json::array();
  for (int i = 1; i <= students; ++i)
    students_.push_back({{"id", "s" + std::to_string(i)},
                         {"name", "Student " + std::to_string(i)},
                         {"guide", kPeople[i % 4]},
                         {"co", nullptr}});
  auto route = [this](const CourseServer::Seen& s) { return serve(s); };
  for (const std::string& p : {kJuryUnitPath + "/me", kJuryUnitPath + "/terms/" + std::string(OfficeRoutes::kTerm) + "/batch",
                               kJuryUnitPath + "/juries/", std::string("/kelm-api/v1/juries/mine")})
    server.route(SignInService::kApiHost, p, route);
}

std::vector<JuryRoutes::Call> JuryRoutes::calls() const {
  std::lock_guard l(m_);
  return calls_;
}

json JuryRoutes::jury() const {
  std::lock_guard l(m_);
  return jury_;
}

// Moves a panel on as if another client had pressed next. It goes past serve, so calls() shows no
// entry for it.
void JuryRoutes::next_elsewhere(int panel) {
  std::lock_guard l(m_);
  live(panel, "next");
}

// Puts a jury in the planning state with two days and 45 minute slots, replacing the one before.
// Panel i gets two neighbours from kPeople and the room at i % 3, so with four panels the first
// and fourth share Studio 1. With at least one panel the checks all pass and the jury can be sent
// at once. Notes and live state are not reset.
void JuryRoutes::seed(int panels) {
  std::lock_guard l(m_);
  jury_ = {{"id", 7},
           {"stage", "P1"},
           {"course", {{"slug", "de-701"}, {"title", "DE 701 Degree Project"}}},
           {"state", "planning"},
           {"flow", "planning"},
           {"days", {"2026-11-16", "2026-11-17"}},
           {"due", "2026-11-10 17:00"},
           {"slot", 45},
           {"from", "09:30"},
           {"to", "17:30"},
           {"allowGuide", false},
           {"accessUntil", "2026-11-30"},
           {"appliedAt", nullptr},
           {"sentAt", nullptr},
           {"orderAt", nullptr}};
  panels_ = json::array();
  for (int i = 0; i < panels; ++i)
    panels_.push_back({{"jurors", {kPeople[i % 6], kPeople[(i + 1) % 6]}},
                       {"chair", kPeople[i % 6]},
                       {"roomKey", kRooms[i % 3][0]},
                       {"shared", nullptr}});
  split();
}

// Deals the students out in turn: five students over two panels get panels 1, 2, 1, 2, 1. The
// lower bound of 1 keeps the remainder defined when there are no panels; all students then get
// panel 1.
void JuryRoutes::split() {
  const int n = std::max<int>(1, static_cast<int>(panels_.size()));
  place_ = json::object();
  for (size_t i = 0; i < students_.size(); ++i)
    place_[students_[i]["id"].get<std::string>()] = static_cast<int>(i) % n + 1;
}

// Panels count from 1, so the default 0 for a student without a place matches no panel. The result
// keeps the order of students_, which order() then turns into times.
std::vector<std::string> JuryRoutes::ids_of(int panel) const {
  std::vector<std::string> out;
  for (const auto& s : students_)
    if (place_.value(s["id"].get<std::string>(), 0) == panel) out.push_back(s["id"]);
  return out;
}

// Students spread evenly over the days, one slot after another from 9:30.
json JuryRoutes::order(int panel) const {
  json out = json::array();
  const auto ids = ids_of(panel);
  const json days = jury_["days"];
  if (days.empty()) return out;
  const int slot = jury_.value("slot", 60);
  // Rounds up, so the earlier days fill first and no student is left over: five students on two
  // days give three and then two. With no students it is 0 and each day gets an empty list of
  // rows.
  const size_t per_day = (ids.size() + days.size() - 1) / days.size();
  for (size_t d = 0; d < days.size(); ++d) {
    json rows = json::array();
    for (size_t k = d * per_day; k < std::min(ids.size(), (d + 1) * per_day); ++k) {
      // Counts from the first row of the day, so each day starts at 9:30 again. With 45 minute
      // slots the third row runs from 570 + 90 = 660, that is 11:00, to 11:45. The jury's own
      // "from" is not read here.
      const int from = 9 * 60 + 30 + static_cast<int>(k - d * per_day) * slot;
      json name;
      for (const auto& s : students_)
        if (s["id"] == ids[k]) name = s["name"];
      rows.push_back({{"id", ids[k]}, {"name", name}, {"from", clock(from)}, {"to", clock(from + slot)}});
    }
    out.push_back({{"day", days[d]}, {"rows", rows}});
  }
  return out;
}

// Builds the whole answer for a jury: panels with their students and times, the checks, and what
// the user may do. Everything that differs before and after sending hangs on planning, which is
// true only while the state is "planning".
json JuryRoutes::record() const {
  const bool planning = jury_["state"] == "planning";
  json panels = json::array(), checks = json::array(), rooms = json::array();
  int hard = 0, jurors = 0;
  // Each failed check goes through here, so hard equals the number of failed checks. One or more
  // block sending, both in "may" below and in the send route.
  auto fail = [&](const std::string& code, json args, json fix) {
    checks.push_back({{"code", code}, {"args", args}, {"ok", false}, {"wait", false}, {"hard", true}, {"fix", fix}});
    ++hard;
  };
  if (jury_["days"].empty()) fail("no-days", json::object(), {{"id", "days"}, {"kind", "days"}, {"n", 2}});
  int roomless = 0;
  for (size_t i = 0; i < panels_.size(); ++i) {
    const int n = static_cast<int>(i) + 1;
    const json& p = panels_[i];
    json js = json::array(), st = json::array();
    for (const auto& j : p["jurors"]) js.push_back({{"name", j}, {"linked", true}});
    // Counts seats, not people: with seed(2) Ravi Kulkarni sits on both panels and the total is 4.
    jurors += static_cast<int>(p["jurors"].size());
    for (const auto& id : ids_of(n))
      for (const auto& s : students_)
        if (s["id"] == id)
          st.push_back(
              {{"id", id},
               {"name", s["name"]},
               {"guide", s["guide"]},
               {"co", s["co"]},
               {"handin",
                planning ? json(nullptr) : json{{"state", "in"}, {"at", "2026-11-10 18:20"}, {"receipt", "R-" + id}}}});
    if (p["jurors"].empty()) fail("no-juror", {{"panel", n}}, nullptr);
    // Panels without a room are only counted here and reported once after the loop, unlike a
    // missing juror, which fails once for each panel. Only named rooms go into the send summary.
    if (p["roomKey"].is_null())
      ++roomless;
    else
      rooms.push_back(room_name(p["roomKey"]));
    // A panel that was never started has no entry in live_ and counts as ready.
    const json lv = live_.value(std::to_string(n), json{{"phase", "ready"}});
    panels.push_back({{"n", n},
                      {"count", st.size()},
                      {"room", room_name(p["roomKey"])},
                      {"roomKey", p["roomKey"]},
                      {"chair", p["chair"]},
                      {"jurors", js},
                      {"guests", json::array()},
                      {"students", st},
                      {"order", order(n)},
                      {"shared", p["shared"]},
                      {"released", nullptr},
                      {"notes", {{"in", 0}, {"of", st.size()}}},
                      {"live", {{"phase", lv["phase"]}}}});
  }
  if (roomless > 0) fail("room-none", {{"n", roomless}}, {{"id", "room"}, {"kind", "room"}, {"all", roomless > 1}});
  for (const char* ok : {"ok-guides", "ok-co"})
    checks.push_back(
        {{"code", ok}, {"args", json::object()}, {"ok", true}, {"wait", false}, {"hard", false}, {"fix", nullptr}});
  json people = json::array(), bookable = json::array();
  for (const char* p : kPeople) people.push_back({{"name", p}});
  for (const auto& r : kRooms) bookable.push_back({{"key", r[0]}, {"name", r[1]}});
  // Works on a copy, so the members added for the answer do not end up in the stored jury.
  json j = jury_;
  // The fake's date follows the state: a fixed day in August while planning or without days, and
  // the first jury day once sent, so that the day screens have a current day.
  j["today"] = planning || j["days"].empty() ? json("2026-08-20") : j["days"][0];
  j["ended"] = false;
  j["counts"] = {{"panels", json::array()}, {"written", 0}};
  return {{"jury", j},
          {"students", students_.size()},
          {"panels", panels},
          {"checks", checks},
          {"hard", hard},
          {"send", {{"jurors", jurors}, {"students", students_.size()}, {"rooms", rooms}, {"days", j["days"].size()}}},
          {"handins",
           {{"in", planning ? 0 : students_.size()},
            {"late", 0},
            {"missing", 0},
            {"open", planning ? students_.size() : 0}}},
          {"may",
           {{"edit", planning},
            {"plan", true},
            {"send", planning && hard == 0},
            {"unsend", !planning},
            {"order", !planning && j["orderAt"].is_null()},
            {"remind", !planning},
            {"share", !planning},
            {"release", false},
            {"close", false}}},
          {"people", people},
          {"rooms", bookable},
          {"guestsReady", true},
          {"termsReady", true}};
}

// Moves one panel through its first day; later days are not run. lv is a reference into live_, so
// the writes below stay. An action with no branch here changes nothing beyond creating the ready
// entry.
void JuryRoutes::live(int panel, const std::string& action) {
  json& lv = live_[std::to_string(panel)];
  if (!lv.is_object()) lv = {{"phase", "ready"}, {"cur", nullptr}, {"done", json::array()}};
  const json day1 = order(panel).empty() ? json::array() : order(panel)[0]["rows"];
  // The first row that is neither done nor current, or null when none is left.
  auto next_left = [&]() -> json {
    for (const auto& r : day1) {
      const bool gone = std::find(lv["done"].begin(), lv["done"].end(), r["id"]) != lv["done"].end();
      if (!gone && r["id"] != lv["cur"]) return r["id"];
    }
    return nullptr;
  };
  if (action == "start") {
    lv["phase"] = "running";
    lv["cur"] = next_left();
  } else if (action == "next") {
    // With rows s1, s3, s5, start makes s1 current, and next puts s1 in done and makes s3 current.
    // After the last row cur is null, but the phase stays "running" until "end". If nobody is
    // current, nothing is added to done and the first open row is taken.
    if (!lv["cur"].is_null()) lv["done"].push_back(lv["cur"]);
    lv["cur"] = nullptr;
    lv["cur"] = next_left();
  } else if (action == "hold") {
    lv["phase"] = "held";
  } else if (action == "go") {
    lv["phase"] = "running";
  } else if (action == "end") {
    lv["phase"] = "done";
    lv["cur"] = nullptr;
  }
}

// What a juror sees for one panel: the rows of the first day with a state each, and only a count
// for later days. The panel must be from 1 to the number of panels, as it is used as an index;
// serve checks this before calling.
json JuryRoutes::day(int panel) const {
  // The default carries all three members because lv is const, and reading a missing key of a
  // const JSON object with [] is undefined. live() creates its entries with the same three.
  const json lv =
      live_.value(std::to_string(panel), json{{"phase", "ready"}, {"cur", nullptr}, {"done", json::array()}});
  const json all = order(panel);
  const json rows_in = all.empty() ? json::array() : all[0]["rows"];
  json rows = json::array(), next = nullptr, other = json::array();
  for (const auto& r : rows_in) {
    const bool done = std::find(lv["done"].begin(), lv["done"].end(), r["id"]) != lv["done"].end();
    // Done wins over current, and the first row left as planned becomes "next". With s1 done and
    // s3 current, the rows s1, s3, s5 read done, now, next; on hold s3 reads held while s5 stays
    // next.
    std::string state = done ? "done" : r["id"] == lv["cur"] ? (lv["phase"] == "held" ? "held" : "now") : "planned";
    if (state == "planned" && next.is_null()) {
      next = r["id"];
      state = "next";
    }
    json row = r;
    row["state"] = state;
    row["moved"] = false;
    row["note"] = notes_.contains(r["id"].get<std::string>());
    for (const auto& s : students_)
      if (s["id"] == r["id"]) row["guide"] = s["guide"], row["co"] = s["co"];
    rows.push_back(row);
  }
  for (size_t d = 1; d < all.size(); ++d) other.push_back({{"day", all[d]["day"]}, {"n", all[d]["rows"].size()}});
  // Lists the notes on all students, not only those of this panel; the flag "note" in a row tells
  // which rows have one.
  json notes = json::array();
  for (auto it = notes_.begin(); it != notes_.end(); ++it)
    notes.push_back({{"student", it.key()}, {"words", it.value()}});
  json jurors = panels_[static_cast<size_t>(panel - 1)]["jurors"];
  return {
      {"jury",
       {{"stage", jury_["stage"]}, {"grp", kBatch}, {"days", jury_["days"]}, {"ended", false}, {"released", false}}},
      {"panel",
       {{"n", panel},
        {"room", room_name(panels_[static_cast<size_t>(panel - 1)]["roomKey"])},
        {"jurors", jurors},
        {"guests", json::array()}}},
      {"you", {{"chair", true}}},
      {"today", true},
      {"phase", lv["phase"]},
      {"day", jury_["days"].empty() ? json("2026-11-16") : jury_["days"][0]},
      {"cur", lv["cur"]},
      {"next", next},
      {"rows", rows},
      {"may", {{"run", true}, {"work", !panels_[static_cast<size_t>(panel - 1)]["shared"].is_null()}, {"note", true}}},
      {"captions", "off"},
      {"otherDays", other},
      {"notes", notes}};
}

// Answers one request under the lock from start to end, so two requests cannot mix their changes.
// The branches go from the general paths to those of a single jury, and the null test between them
// protects all that read jury_ below it.
std::optional<CourseServer::Answer> JuryRoutes::serve(const CourseServer::Seen& s) {
  std::lock_guard l(m_);
  // This path lies outside the unit prefix, so it is logged whole and answered before the split.
  const bool mine = s.path.rfind("/kelm-api/v1/juries/mine", 0) == 0;
  const std::string below = mine ? s.path : s.path.substr(kJuryUnitPath.size());
  json body = json::object();
  // Parsing without exceptions gives a discarded value for broken JSON, which becomes an empty
  // object. Such a request is handled and logged like one without a body.
  if (!s.body.empty()) body = json::parse(s.body, nullptr, false);
  if (body.is_discarded()) body = json::object();
  // Logged before routing, so calls() also holds requests that end in 404 or 409.
  calls_.push_back({s.method, below, body});
  if (mine)
    return reply(200, {{"today", json::array()},
                       {"asStudent", json::array()},
                       {"asJuror", json::array()},
                       {"asGuide", json::array()}});
  const auto parts = office_answers::split(below);
  if (parts.size() == 1 && parts[0] == "me")
    return reply(200, {{"off", false},
                       {"dept",
                        {{"key", OfficeRoutes::kUnit},
                         {"institute", "Sample Institute of Design"},
                         {"name", "Tavrel School of Design"},
                         {"short", "Tavrel"},
                         {"words", {{"term", "Semester"}, {"head", "Head"}, {"week", "Week"}}}}},
                       {"roles", {"coord"}},
                       {"modes", json::array()},
                       {"can", {{"juries", true}, {"batch", true}, {"pubView", true}}},
                       {"person", {{"name", "Teacher Two"}}},
                       {"name", "Teacher Two"},
                       {"programmes", {"BDes"}},
                       {"lanes", {kBatch}},
                       {"delegations", json::array()},
                       {"today", "2026-08-20"},
                       {"term", {{"key", OfficeRoutes::kTerm}, {"name", "Autumn 2026"}}},
                       {"claim", json::object()},
                       {"turnedOff", json::object()},
                       {"headless", false},
                       {"hasLead", true},
                       {"coordProgrammes", {"BDes"}},
                       {"juries", {{"juror", true}, {"guide", true}}}});
  // /terms/<t>/batch and /terms/<t>/batch/<b>/juries
  if (parts.size() == 3 && parts[2] == "batch")
    return reply(200, {{"term", {{"name", "Autumn 2026"}}}, {"batches", {{{"id", kBatch}, {"name", kBatch}}}}});
  if (parts.size() == 5 && parts[4] == "juries") {
    if (s.method == "POST") {
      json days = json::array();
      // Days are set only when the body names a round; otherwise the list stays empty and record()
      // reports "no-days". Two days give 2026-11-16 and 2026-11-17; the pattern yields dates for
      // up to four.
      if (body.contains("round"))
        for (int d = 0; d < body.value("days", 1); ++d) days.push_back("2026-11-1" + std::to_string(6 + d));
      jury_ = {{"id", 7},
               {"stage", body.value("stage", "P1")},
               {"course", {{"slug", "de-701"}, {"title", "DE 701 Degree Project"}}},
               {"state", "planning"},
               {"flow", "planning"},
               {"days", days},
               {"due", "2026-11-10 17:00"},
               {"slot", 60},
               {"from", "09:30"},
               {"to", "17:30"},
               {"allowGuide", false},
               {"accessUntil", "2026-11-30"},
               {"appliedAt", nullptr},
               {"sentAt", nullptr},
               {"orderAt", nullptr}};
      panels_ = json::array();
      // The two new panels have no jurors, chair or room, so a new jury with days starts with
      // three hard checks: a missing juror for each panel and one for the rooms.
      for (int i = 0; i < 2; ++i)
        panels_.push_back({{"jurors", json::array()}, {"chair", nullptr}, {"roomKey", nullptr}, {"shared", nullptr}});
      split();
      return reply(200, record());
    }
    json list = json::array();
    if (!jury_.is_null()) list.push_back({{"id", jury_["id"]}, {"stage", jury_["stage"]}, {"course", jury_["course"]}});
    return reply(
        200,
        {{"juries", list},
         {"free", jury_.is_null() ? json{"P1", "P2", "Final"} : json{"P2", "Final"}},
         {"courses", {{{"slug", "de-701"}, {"title", "DE 701 Degree Project"}}}},
         {"rounds", {{{"key", "jury"}, {"kind", "jury"}, {"n", 2}, {"starts", "2026-11-16"}, {"ends", "2026-11-17"}}}},
         {"guestsReady", true},
         {"termsReady", true}});
  }
  // parts[1], the jury id, is not compared, so any id reaches the one jury held here.
  if (parts.size() < 2 || parts[0] != "juries" || jury_.is_null()) return reply(404, {{"error", "No such jury."}});
  const std::string rest = parts.size() > 2 ? parts[2] : "";
  if (s.method == "GET" && rest.empty()) return reply(200, record());
  // Changes only the members that the body names, so a client can send a single field. The panels,
  // however, are replaced as a whole list.
  if (s.method == "PUT" && rest.empty()) {
    if (body.contains("days")) jury_["days"] = body["days"];
    if (body.contains("slot")) jury_["slot"] = body["slot"];
    if (body.contains("due")) jury_["due"] = body["due"];
    if (body.contains("allowGuide")) jury_["allowGuide"] = body["allowGuide"];
    if (body.contains("panels")) {
      const size_t was = panels_.size();
      json next = json::array();
      for (size_t i = 0; i < body["panels"].size(); ++i) {
        const json& p = body["panels"][i];
        // The share time is not taken from the body but carried over by position. A panel beyond
        // the old count starts unshared.
        next.push_back({{"jurors", p.value("jurors", json::array())},
                        {"chair", p.value("chair", json(nullptr))},
                        {"roomKey", p.value("roomKey", json(nullptr))},
                        {"shared", i < panels_.size() ? panels_[i]["shared"] : json(nullptr)}});
      }
      panels_ = next;
      // Students are dealt out again only when the number of panels changes; editing jurors or
      // rooms leaves them where they are. Going from two panels to three turns 1, 2, 1, 2, 1 into
      // 1, 2, 3, 1, 2.
      if (panels_.size() != was) split();
    }
    return reply(200, record());
  }
  // The comma runs the change first, so record() already shows the new placement. The order,
  // share, live and notes routes below use the same form.
  if (s.method == "POST" && rest == "split") return split(), reply(200, record());
  // Only the room fix changes anything: each panel without a room gets the one at its index modulo
  // 3, and rooms already chosen stay. Other ids return the record as it was.
  if (s.method == "POST" && rest == "fix") {
    if (body.value("id", "") == "room")
      for (size_t i = 0; i < panels_.size(); ++i)
        if (panels_[i]["roomKey"].is_null()) panels_[i]["roomKey"] = kRooms[i % 3][0];
    return reply(200, record());
  }
  if (s.method == "POST" && rest == "send") {
    // Asks record() for the same count that the client sees, so this refusal and the "send"
    // permission cannot disagree about the checks.
    if (record()["hard"] != 0)
      return reply(409, {{"error", "Fix the checks first."}, {"message", "Fix the checks first."}});
    // From here on planning is false: record() reports hand-ins as received, closes editing and
    // offers order and share.
    jury_["state"] = "sent";
    jury_["flow"] = "sent";
    jury_["sentAt"] = "2026-08-20 11:00:00";
    jury_["appliedAt"] = "2026-08-20 11:00:05";
    return reply(200, record());
  }
  if (s.method == "POST" && rest == "order") return jury_["orderAt"] = "2026-08-20 11:05:00", reply(200, record());
  if (rest == "panels" && parts.size() >= 5) {
    // atoi gives 0 for text that is no number, so the range test below turns it into a 404 too.
    // The test also protects the n - 1 index here and in day().
    const int n = std::atoi(parts[3].c_str());
    if (n < 1 || n > static_cast<int>(panels_.size())) return reply(404, {{"error", "No such panel."}});
    if (parts[4] == "share")
      return panels_[static_cast<size_t>(n - 1)]["shared"] = "2026-08-20 11:10:00", reply(200, record());
    if (parts[4] == "day") return reply(200, day(n));
    if (parts[4] == "live") return live(n, body.value("action", "")), reply(200, day(n));
  }
  // Stored under the student id from the path, replacing an earlier note. Empty or missing words
  // still leave an entry, so day() goes on marking that row as having a note.
  if (rest == "notes" && parts.size() == 4 && s.method == "PUT")
    return notes_[parts[3]] = body.value("words", ""), reply(200, {{"ok", true}});
  if (rest == "work" && parts.size() == 4)
    return reply(
        200,
        {{"handin", {{"files", {{{"n", 1}, {"name", "../report/final report.pdf"}}}}, {"receipt", "R-" + parts[3]}}}});
  if (rest == "work" && parts.size() == 5)
    return reply(200, {{"name", "../report/final report.pdf"}, {"data", "JVBERi0xLjQKJSBqdXJ5IHdvcmsK"}});
  return reply(404, {{"error", "No such route."}});
}

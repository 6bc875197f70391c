/*
 * Plays the office service's meetings for one unit, from planning through agenda, attendance and
 * minutes to corrections. A single route passes every request to serve(), which records it, then
 * lists, plans or reads meetings itself or through list() and get(), and leaves work on one
 * meeting to change(). Who is asking and which day it is are set by the test, not taken from the
 * request, and they decide what is allowed and what stage a meeting shows. Meetings are kept as
 * JSON and edited in place; the stage is worked out afresh for each answer.
 */
#include "support/meetings_routes.h"

#include <algorithm>

#include "support/office_routes.h"
#include "support/office_answers.h"
#include "support/signin_service.h"

using nlohmann::json;
using office_answers::refuse;
using office_answers::reply;
using office_answers::split;

namespace {
// Used both to register the route and to cut the request path, so the two cannot drift apart.
const std::string kMeetingsUnitPath = std::string("/kelm-api/v1/office/") + OfficeRoutes::kUnit;

// Attendance marks refer to these pids, and the names in the minutes are looked up here.
const json kMembers = json::array({{{"pid", 1}, {"name", "Teacher One"}},
                                   {{"pid", 2}, {"name", "Teacher Two"}},
                                   {{"pid", 3}, {"name", "Teacher Three"}},
                                   {{"pid", 4}, {"name", "Office Person"}}});

// Names come in the order of kMembers, not of marking: marking 3 and then 1 present gives Teacher
// One, Teacher Three. A mark whose pid is not in the list adds no name.
json names_marked(const json& attendance, const std::string& state) {
  json out = json::array();
  for (const auto& p : kMembers)
    for (const auto& a : attendance)
      if (a["pid"] == p["pid"] && a["state"] == state) out.push_back(p["name"]);
  return out;
}

// Base64 length to bytes, near enough for the sizes shown.
long long decoded_size(const std::string& b64) {
  // Four characters carry three bytes and each "=" at the end takes one off: 8 characters ending
  // in "==" give 8 / 4 * 3 - 2 = 4. The division comes first, so characters beyond a multiple of
  // four are not counted.
  long long n = static_cast<long long>(b64.size()) / 4 * 3;
  if (!b64.empty() && b64.back() == '=') --n;
  if (b64.size() > 1 && b64[b64.size() - 2] == '=') --n;
  return n;
}
}  // namespace

MeetingsRoutes::MeetingsRoutes(CourseServer& server) {
  auto route = [this](const CourseServer::Seen& s) { return serve(s); };
  // One prefix is enough, since the longer paths below /meetings reach the same handler.
  for (const std::string& p : {kMeetingsUnitPath + "/meetings"}) server.route(SignInService::kApiHost, p, route);
}

// Takes effect from the next request. The two roles are separate flags, so a caller can have both
// or neither; the name is what marks items and corrections as the caller's own.
void MeetingsRoutes::set_caller(std::string name, bool chair, bool secretary) {
  std::lock_guard l(m_);
  caller_ = std::move(name);
  chair_ = chair;
  secretary_ = secretary;
}
// Days are compared as text, so they must be written so that text order is date order, as in
// 2026-12-10.
void MeetingsRoutes::set_today(std::string day) {
  std::lock_guard l(m_);
  today_ = std::move(day);
}
// Answers a copy of the whole record, including what get() would hide from the caller, or null for
// an unknown id.
json MeetingsRoutes::meeting(int id) const {
  std::lock_guard l(m_);
  for (const auto& m : meetings_)
    if (m["id"] == id) return m;
  return nullptr;
}
json MeetingsRoutes::calls() const {
  std::lock_guard l(m_);
  return calls_;
}

// The first match wins, so the order matters: the state of the minutes is looked at before the
// day, and a held meeting shows its minutes' stage even when its day is today. The caller must
// already hold the lock.
std::string MeetingsRoutes::stage(const json& m) const {
  const std::string minutes = m["minutes"];
  if (m["state"] == "cancelled") return "cancelled";
  if (minutes == "confirmed") return "confirmed";
  // The last day still counts: with fixUntil 2026-12-10 corrections are open on the 10th and
  // closed on the 11th. fixUntil is null until the minutes go out, so it is read only in this
  // branch.
  if (minutes == "out") return today_ <= m["fixUntil"].get<std::string>() ? "out-for-corrections" : "corrections-closed";
  if (m["state"] == "held" || minutes == "draft") return "minutes-drafting";
  if (m["day"] == today_) return "today";
  if (!m["agendaAt"].is_null()) return "agenda-sent";
  return "agenda-being-set";
}

std::optional<CourseServer::Answer> MeetingsRoutes::serve(const CourseServer::Seen& s) {
  // Held for the whole request; list(), get(), change() and stage() rely on it and take no lock
  // themselves.
  std::lock_guard l(m_);
  // Leaves the part below the unit, such as "/meetings/3/items".
  const std::string below = s.path.substr(kMeetingsUnitPath.size());
  json body = s.body.empty() ? json::object() : json::parse(s.body, nullptr, false);
  // A malformed body, or one that is not an object, becomes an empty object, so the value() calls
  // further on find their defaults instead of throwing.
  if (!body.is_object()) body = json::object();
  // Recorded before any check, so refused requests show up in calls() too; the body is not kept.
  calls_.push_back({{"method", s.method}, {"path", below}});
  const auto parts = split(below);
  if (parts.size() == 1 && s.method == "GET") return list();
  if (parts.size() == 1 && s.method == "POST") {
    if (!chair_ && !secretary_) return refuse(403, "Only the chair and the keeper of the minutes plan meetings.");
    if (body.value("day", "").empty()) return refuse(400, "Choose a day.");
    // Ids count up from 1 and stay unique because meetings are never removed. The ids of items,
    // papers and corrections come from next_, which runs on across meetings.
    const int id = static_cast<int>(meetings_.size()) + 1;
    // The key "sem" alone yields a room. Any other key leaves the room empty, and if the body also
    // asked to book, the answer says why.
    const std::string room = body.value("roomKey", "") == "sem" ? "Seminar Room" : "";
    // Each new meeting starts with two standing items, marked `kelm`, so the first item a person
    // adds gets ord 3. Braced lists are evaluated left to right, which gives the first item the
    // lower id.
    json items = json::array(
        {{{"id", next_++}, {"title", "Minutes of the last meeting"}, {"kind", "confirm"}, {"state", "agenda"},
          {"ord", 1}, {"kelm", true}, {"papers", json::array()}, {"notes", ""}, {"decision", ""}},
         {{"id", next_++}, {"title", "Actions still open"}, {"kind", "actions"}, {"state", "agenda"}, {"ord", 2},
          {"kelm", true}, {"papers", json::array()}, {"notes", ""}, {"decision", ""}}});
    // With the minutes at "none" and no agendaAt, a new meeting's stage is "agenda-being-set", or
    // "today" if its day is the current one.
    meetings_.push_back({{"id", id},
                         {"label", "DFM " + std::to_string(id)},
                         {"series", 1},
                         {"day", body["day"]},
                         {"from", body.value("from", "")},
                         {"to", body.value("to", "")},
                         {"room", room},
                         {"roomKey", body.value("roomKey", "")},
                         {"call", body.value("call", "")},
                         {"state", "planned"},
                         {"agendaAt", nullptr},
                         {"minutes", "none"},
                         {"fixUntil", nullptr},
                         {"confirmedIn", nullptr},
                         {"version", 1},
                         {"items", items},
                         {"attendance", json::array()},
                         {"lines", json::array()},
                         {"corrections", json::array()},
                         {"versions", json::array()}});
    json a = {{"meeting", {{"id", id}, {"label", "DFM " + std::to_string(id)}}}};
    if (room.empty() && body.value("book", false)) a["roomWhy"] = "the room is taken";
    return reply(200, a);
  }
  if (parts.size() < 2) return refuse(404, "No such route.");
  // The id is compared as text, so a path part that is no number matches nothing and ends in the
  // 404 without being parsed.
  auto it = std::find_if(meetings_.begin(), meetings_.end(), [&](const json& m) { return m["id"].dump() == parts[1]; });
  if (it == meetings_.end()) return refuse(404, "No such meeting.");
  if (parts.size() == 2 && s.method == "GET") return get(*it);
  // Passes the stored meeting itself, not a copy, so what change() writes is what the next read
  // shows.
  return change(s.method, *it, {parts.begin() + 2, parts.end()}, body);
}

CourseServer::Answer MeetingsRoutes::list() const {
  json ms = json::array();
  for (const auto& m : meetings_)
    ms.push_back({{"id", m["id"]},
                  {"label", m["label"]},
                  {"day", m["day"]},
                  {"from", m["from"]},
                  {"room", m["room"]},
                  {"call", m["call"]},
                  {"stage", stage(m)}});
  const bool staff = chair_ || secretary_;
  return reply(200, {{"today", today_},
                     {"rooms", json::array({{{"key", "sem"}, {"name", "Seminar Room"}}})},
                     {"series", json::array({{{"id", 1}, {"short", "DFM"}, {"plan", staff}}})},
                     {"lines", json::array()},
                     {"meetings", ms},
                     {"actions", json::array()}});
}

CourseServer::Answer MeetingsRoutes::get(const json& m) const {
  json meeting = m;
  // These lists are answered beside the meeting, in part filtered or marked for the caller, so
  // they are taken out of the copy.
  for (const char* k : {"items", "attendance", "lines", "corrections", "versions"}) meeting.erase(k);
  json items = json::array();
  // Copied on purpose: `mine` depends on who asks and must not end up in the stored item. The
  // standing items have no `by` and count as the caller's only if the caller's name is empty.
  for (auto i : m["items"]) {
    i["mine"] = i.value("by", "") == caller_;
    items.push_back(i);
  }
  json minutes = nullptr;
  // The minutes stay null in the answer until a draft has been made.
  if (m["minutes"] != "none") {
    int ai = 0;
    for (const auto& line : m["lines"]) ai += line["state"] == "ai";
    minutes = {{"state", m["minutes"]},
               {"aiToCheck", ai},
               {"attendance",
                {{"present", names_marked(m["attendance"], "present")},
                 {"call", names_marked(m["attendance"], "call")},
                 {"apologies", names_marked(m["attendance"], "apologies")}}},
               {"lines", m["lines"]}};
  }
  json corrections = json::array();
  for (auto c : m["corrections"]) {
    c["mine"] = c["by"] == caller_;
    // The chair sees every correction, anyone else just their own.
    if (chair_ || c["mine"] == true) corrections.push_back(c);
  }
  return reply(200, {{"meeting", meeting},
                     {"stage", stage(m)},
                     {"series",
                      {{"id", 1},
                       {"name", "Departmental Faculty Meeting"},
                       {"short", "DFM"},
                       {"count", kMembers.size()},
                       {"chairs", json::array({{{"name", "Teacher One"}}})},
                       {"secretaries", json::array({{{"name", "Office Person"}}})},
                       {"notice", 3},
                       {"fix", 7},
                       {"ai", false}}},
                     {"role", {{"chair", chair_}, {"secretary", secretary_}}},
                     {"next", nullptr},
                     {"clock", {{"cutoff", m["day"]}, {"send", m["day"]}, {"skipped", json::array()}}},
                     {"itemsOpen", false},
                     {"items", items},
                     {"proposed", 0},
                     {"newCourses", json::array()},
                     {"attendance", m["attendance"]},
                     {"people", kMembers},
                     {"unitPeople", kMembers},
                     {"minutes", minutes},
                     {"corrections", corrections},
                     {"versions", m["versions"]},
                     {"actions", json::array()}});
}

// Carries out one request on a meeting; `rest` is the path after the meeting's id and must not be
// empty. Steps open to everybody come first, then the check for chair or secretary, then the steps
// that need it, so where a new branch is placed decides who may use it.
CourseServer::Answer MeetingsRoutes::change(const std::string& method, json& m, const std::vector<std::string>& rest,
                                            const json& body) {
  const bool staff = chair_ || secretary_;
  // Answers a pointer into the list, or null when no id matches. It is good only until that list
  // itself grows or is replaced.
  auto find = [](json& list, const std::string& id) -> json* {
    for (auto& x : list)
      if (x["id"].dump() == id) return &x;
    return nullptr;
  };
  // Leaves out the id in the middle: "POST items/7/papers" becomes "POST items/papers". But "PUT
  // items/7" becomes plain "PUT items", which is why several branches also check how many parts
  // there are.
  const std::string what = method + " " + rest[0] + (rest.size() > 2 ? "/" + rest[2] : "");
  if (what == "POST items" && rest.size() == 1) {
    // The chair and the secretary put an item straight on the agenda; anyone else's is a proposal.
    const bool on = staff;
    m["items"].push_back({{"id", next_++},
                          {"title", body.value("title", "")},
                          {"kind", body.value("kind", "discussion")},
                          {"about", body.value("about", "")},
                          {"state", on ? "agenda" : "proposed"},
                          {"ord", m["items"].size() + 1},
                          {"kelm", false},
                          {"by", caller_},
                          {"carried", 0},
                          {"papers", json::array()},
                          {"notes", ""},
                          {"decision", ""}});
    return reply(200, json::object());
  }
  if (what == "POST items/papers") {
    json* item = find(m["items"], rest[1]);
    if (!item) return refuse(404, "No such item.");
    // The data stays in base64 as sent and is handed back that way; only the size shown is worked
    // out from it.
    const std::string data = body.value("data", "");
    (*item)["papers"].push_back(
        {{"id", next_++}, {"name", body.value("name", "")}, {"size", decoded_size(data)}, {"data", data}});
    return reply(200, json::object());
  }
  if (method == "GET" && rest[0] == "papers" && rest.size() == 2) {
    // The path names no item, so the papers of all items are searched; their ids are unique
    // because they come from next_.
    for (const auto& i : m["items"])
      for (const auto& p : i["papers"])
        if (p["id"].dump() == rest[1]) return reply(200, {{"name", p["name"]}, {"data", p["data"]}});
    return refuse(404, "No such paper.");
  }
  // Corrections pass because any caller may send one; answering one is checked for the chair
  // further down.
  if (!staff && rest[0] != "corrections") return refuse(403, "Only the chair and the keeper of the minutes do this.");
  if (what == "PUT attendance") {
    // Kept in a named variable because items() only refers to the object, which has to last
    // through the loop.
    const json marks = body.value("marks", json::object());
    for (const auto& [pid, state] : marks.items()) {
      // Dropping the person's old mark before adding the new one keeps one mark a person:
      // "present" sent for pid 2 replaces an earlier "apologies", and people not named keep
      // theirs. The keys must be numbers, as stoi throws on other text.
      json kept = json::array();
      for (const auto& a : m["attendance"])
        if (a["pid"].dump() != pid) kept.push_back(a);
      kept.push_back({{"pid", std::stoi(pid)}, {"state", state}});
      m["attendance"] = kept;
    }
    return reply(200, json::object());
  }
  if (what == "PUT items" && rest.size() == 2) {
    json* item = find(m["items"], rest[1]);
    if (!item) return refuse(404, "No such item.");
    (*item)["notes"] = body.value("notes", "");
    (*item)["decision"] = body.value("decision", "");
    // State changes only when sent, while notes and decision are overwritten each time, with empty
    // text if the body leaves them out.
    if (body.contains("state")) (*item)["state"] = body["state"];
    return reply(200, json::object());
  }
  if (what == "POST held") {
    // Allowed on the day itself and later, refused before it.
    if (today_ < m["day"].get<std::string>()) return refuse(409, "The meeting has not begun.");
    m["state"] = "held";
    return reply(200, json::object());
  }
  if (what == "POST minutes" && rest.size() == 1) {
    json lines = json::array();
    // One line for each item with something written: its decision if there is one, else its notes.
    // An item with neither gets no line.
    for (const auto& i : m["items"]) {
      std::string words = i.value("decision", "");
      if (words.empty()) words = i.value("notes", "");
      if (!words.empty())
        lines.push_back({{"id", static_cast<int>(lines.size()) + 1},
                         {"item", i["id"]},
                         {"words", words},
                         {"src", "typed"},
                         {"state", "typed"},
                         {"checkedBy", ""}});
    }
    // Replaces the earlier lines, so drafting again discards corrections already worked into them,
    // and the line ids start from 1 again.
    m["lines"] = lines;
    m["minutes"] = "draft";
    return reply(200, json::object());
  }
  // Sending shares the text "POST minutes" with drafting, since the last part sits where an id
  // would; the number of parts tells them apart.
  if (method == "POST" && rest[0] == "minutes" && rest.size() == 2 && rest[1] == "send") {
    if (!chair_) return refuse(403, "Only the chair sends the minutes out.");
    m["minutes"] = "out";
    // The window ends on the day of sending, so a test closes it by moving today on by one day.
    m["fixUntil"] = today_;
    return reply(200, json::object());
  }
  if (what == "POST corrections") {
    // The minutes are tested first because fixUntil may still be null, and reading null as a
    // string would throw.
    if (m["minutes"] != "out" || today_ > m["fixUntil"].get<std::string>()) return refuse(409, "Corrections are closed.");
    // The line is null when the body names none; such a correction belongs to no single line.
    m["corrections"].push_back({{"id", next_++},
                                {"line", body.value("line", json(nullptr))},
                                {"words", body.value("words", "")},
                                {"by", caller_},
                                {"state", "sent"},
                                {"why", nullptr}});
    return reply(200, json::object());
  }
  if (what == "PUT corrections" && rest.size() == 2) {
    if (!chair_) return refuse(403, "Only the chair answers corrections.");
    json* c = find(m["corrections"], rest[1]);
    if (!c) return refuse(404, "No such correction.");
    if (body.value("take", false)) {
      (*c)["state"] = "in";
      // The new wording comes from the chair's answer, not from the correction itself, so the
      // chair can rephrase it. A correction with a null line matches no line and changes only its
      // own state.
      for (auto& line : m["lines"])
        if (line["id"] == (*c)["line"]) {
          line["words"] = body.value("words", "");
          line["state"] = "corrected";
        }
    } else {
      (*c)["state"] = "left";
      (*c)["why"] = body.value("why", "");
    }
    return reply(200, json::object());
  }
  return refuse(404, "No such route.");
}

/*
 * Plays a small course server that remembers: the inbox, each course's wire, its things and their
 * files, seeded by a test's setters and changed by the studio's POSTs. serve() checks the sign-in
 * header, notes a POST for posts(), then tries the inbox, the course routes and last the routes of
 * a single thing, going by path segments. hand_in() does the longest of these. Things are keyed
 * "<slug>/<id>" and files "<slug>/<id>/<n>", so a hand-in made by one request is found by the
 * next. One mutex guards all of it.
 */
#include "support/wire_routes.h"

#include <algorithm>
#include <ctime>
#include <sstream>

#include "platform/crypto.h"
#include "support/answers.h"
#include "support/signin_service.h"

using nlohmann::json;

namespace {
// The version stays in the path after the cut, so posts() lists paths such as
// /v1/wire/algebra/things.
constexpr std::string_view kWireApi = "/kelm-api";

using answers::reply;

std::vector<std::string> segments(std::string_view path) {
  std::vector<std::string> out;
  std::stringstream in{std::string(path)};
  // Empty parts are dropped, so the leading slash adds none: /v1/wire/algebra/thing/7 gives v1,
  // wire, algebra, thing, 7, with the slug at index 2 and the id at index 4.
  for (std::string part; std::getline(in, part, '/');)
    if (!part.empty()) out.push_back(part);
  return out;
}
}  // namespace

WireRoutes::WireRoutes(CourseServer& server) {
  // Holds a bare pointer to this object, so it has to outlive the requests the server passes on.
  auto serve = [this](const CourseServer::Seen& s) { return this->serve(s); };
  for (const char* prefix : {"/kelm-api/v1/inbox", "/kelm-api/v1/wire/"})
    server.route(SignInService::kApiHost, prefix, serve);
}

void WireRoutes::set_inbox(json inbox) {
  std::lock_guard l(m_);
  inbox_ = std::move(inbox);
}

void WireRoutes::set_thing(const std::string& slug, int id, json thing) {
  std::lock_guard l(m_);
  // Replaces the whole thing, including what requests have added to it, such as held texts or
  // consent.
  things_[slug + "/" + std::to_string(id)] = std::move(thing);
}

void WireRoutes::set_course(const std::string& slug, json wire) {
  std::lock_guard l(m_);
  courses_[slug] = std::move(wire);
}

void WireRoutes::set_file(const std::string& slug, int id, int n, std::string name, std::string bytes) {
  std::lock_guard l(m_);
  files_[slug + "/" + std::to_string(id) + "/" + std::to_string(n)] = {std::move(name), std::move(bytes)};
}

std::vector<WireRoutes::Post> WireRoutes::posts() const {
  std::lock_guard l(m_);
  // A copy made under the lock, so a test can read it while further requests come in.
  return posts_;
}

// A hand-in on a brief that takes one (`can` holds handin): the files ({name, data} in base64) and the note become the
// person's hand-in, or a new version of it when they handed in before, with a receipt; the brief lists it as theirs and
// its files can be fetched. The answer is the hand-in.
CourseServer::Answer WireRoutes::hand_in(const std::string& slug, json& brief, const std::string& text) {
  // Runs with m_ held by serve(). `brief` refers into things_, and the hand-in is added to that
  // same map while it is in use, so things_ needs a container whose references survive an insert.
  const json can = brief.value("can", json::array());
  if (brief.value("kind", "") != "brief" || std::find(can.begin(), can.end(), "handin") == can.end())
    return reply(403, {{"error", "not-allowed"}, {"message", "You cannot hand in here."}});
  json body = json::parse(text, nullptr, false);
  json files = body.is_object() ? body.value("files", json()) : json();
  if (!files.is_array() || files.empty())
    return reply(400, {{"error", "invalid-input"}, {"message", "A hand-in needs at least one file."}});
  // All files are decoded before anything is stored: one that cannot be decoded refuses the
  // hand-in while ids, files and brief are still untouched.
  std::vector<std::pair<std::string, kelm::crypto::Bytes>> read;
  for (const json& f : files) {
    std::optional<kelm::crypto::Bytes> bytes;
    if (f.is_object() && f.value("name", "") != "" && f["data"].is_string())
      bytes = kelm::crypto::base64_decode(f["data"].get<std::string>());
    if (!bytes) return reply(400, {{"error", "invalid-input"}, {"message", "A file of the hand-in cannot be read."}});
    read.emplace_back(f["name"].get<std::string>(), std::move(*bytes));
  }
  const std::string who = brief.value("handinAs", std::string("Sam"));
  const int mine = brief.value("myHandin", 0);
  // 0 means no hand-in yet. If next_id_ is 41, the first hand-in becomes 41 and the brief
  // remembers it; a second one reuses 41 and adds a version.
  const int id = mine ? mine : next_id_++;
  const std::string key = slug + "/" + std::to_string(id);
  json listed = json::array();
  for (std::size_t n = 0; n < read.size(); ++n) {
    listed.push_back({{"name", read[n].first}, {"size", read[n].second.size()}});
    // Numbers start at 0 in each version, so file 0 of a new version takes the place of the
    // earlier file 0. The listing holds names and sizes only; the bytes stay in files_.
    files_[key + "/" + std::to_string(n)] = {read[n].first, std::string(read[n].second.begin(), read[n].second.end())};
  }
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char at[32];
  // The text takes 16 characters and its end mark, well within the 32.
  std::strftime(at, sizeof at, "%Y-%m-%d %H:%M", &local);
  // Looking the key up creates a null entry when there is none, and that null tells a first
  // hand-in from a later version, which keeps the fields set here.
  json& handin = things_[key];
  if (!handin.is_object())
    handin = {{"id", id},
              {"kind", "handin"},
              {"kindName", "Hand-in"},
              {"title", brief.value("title", "")},
              {"owner", who},
              {"by", who},
              {"mine", true},
              {"role", brief.value("role", "student")},
              {"can", json::array()},
              {"parentThing", {{"id", brief["id"]}, {"title", brief.value("title", "")}, {"data", brief.value("data", json::object())}}},
              {"data", {{"versions", json::array()}}}};
  json& versions = handin["data"]["versions"];
  // The size is read before the push: hand-in 41 with one version so far gets receipt R-41-2.
  versions.push_back({{"receipt", "R-" + std::to_string(id) + "-" + std::to_string(versions.size() + 1)}, {"at", at}, {"by", who}, {"files", listed}});
  // The files and note beside the versions are those of the newest one; the older file lists stay
  // in versions.
  handin["data"]["files"] = listed;
  handin["data"]["note"] = body.value("note", "");
  // A new version puts a hand-in that was returned back to waiting.
  handin["state"] = "waiting";
  handin["stateName"] = "Handed in";
  handin["updated"] = at;
  brief["myHandin"] = id;
  json& children = brief["children"];
  if (!children.is_array()) children = json::array();
  json row = {{"id", id}, {"kind", "handin"}, {"kindName", "Hand-in"}, {"by", who}, {"mine", true},
              {"state", "waiting"}, {"stateName", "Handed in"}, {"updated", at}};
  // The brief keeps its own short row for each hand-in, matched by id, so handing in again updates
  // the row instead of adding a second.
  auto same = std::find_if(children.begin(), children.end(), [id](const json& c) { return c.value("id", 0) == id; });
  if (same == children.end())
    children.push_back(row);
  else
    *same = row;
  return reply(200, handin);
}

std::optional<CourseServer::Answer> WireRoutes::serve(const CourseServer::Seen& s) {
  // Answered before the POST is noted, so a signed-out POST does not show in posts().
  if (!s.header("authorization").value_or("").starts_with("Bearer ")) return reply(401, {{"error", "signed out"}});
  std::string_view path(s.path);
  // Cuts by length without looking; the prefixes registered in the constructor all start with
  // kWireApi.
  path.remove_prefix(kWireApi.size());
  std::lock_guard l(m_);
  // Noted before routing, so a POST that is then refused with 400, 403 or 404 is listed too.
  if (s.method == "POST") posts_.push_back({std::string(path), json::parse(s.body, nullptr, false)});
  if (path == "/v1/inbox" && s.method == "GET") return reply(200, inbox_);
  if (path == "/v1/inbox/seen" || path == "/v1/inbox/digest") return reply(200, {{"ok", true}});
  auto seg = segments(path);
  // /v1/wire/<slug> and /v1/wire/<slug>/things: a thing made there is a draft its maker can reply on.
  if (seg.size() >= 3 && seg[1] == "wire" && courses_.contains(seg[2])) {
    json& course = courses_[seg[2]];
    if (seg.size() == 3 && s.method == "GET") return reply(200, course);
    // A course's field trials: a recorded one joins the list, and the whole list is the answer.
    if (seg.size() == 4 && seg[3] == "field-trials") {
      // The list is created on first use, so a course without trials answers an empty list.
      json& trials = trials_[seg[2]];
      if (!trials.is_array()) trials = json::array();
      if (s.method == "POST") {
        json trial = json::parse(s.body, nullptr, false);
        if (!trial.is_object()) return reply(400, {{"error", "invalid-input"}});
        trials.push_back(trial);
      }
      return reply(200, {{"trials", trials}});
    }
    if (seg.size() == 4 && seg[3] == "things" && s.method == "POST") {
      json made = json::parse(s.body, nullptr, false);
      if (!made.is_object()) return reply(400, {{"error", "invalid-input"}});
      int id = next_id_++;
      json thing = {{"id", id},
                    {"kind", made.value("kind", "notice")},
                    {"kindName", "Notice"},
                    {"title", made.value("title", "")},
                    {"body", made.value("body", "")},
                    {"state", "draft"},
                    {"stateName", "Draft"},
                    {"owner", "Sam"},
                    {"by", "Asha Rao"},
                    {"can", {"reply"}},
                    {"data", made}};
      // Stored twice, for the thing's own route and in the course's list. These are separate
      // copies: a later hold or consent request changes only the first.
      things_[seg[2] + "/" + std::to_string(id)] = thing;
      course["things"].push_back(thing);
      return reply(200, thing);
    }
  }
  // /v1/wire/<slug>/thing/<id>[/file/<n> | /hold | /unhold | /reply]
  if (seg.size() < 5 || seg[1] != "wire" || seg[3] != "thing") return std::nullopt;
  std::string key = seg[2] + "/" + seg[4];
  auto thing = things_.find(key);
  if (thing == things_.end()) return reply(404, {{"error", "not-found"}});
  if (seg.size() == 5 && s.method == "GET") {
    // A brief carries the held texts of its hand-ins as a list, as the server gives them.
    json answer = thing->second;
    if (answer.value("kind", "") == "brief") {
      json held = json::array();
      for (const json& child : answer.value("children", json::array())) {
        auto h = things_.find(seg[2] + "/" + std::to_string(child.value("id", 0)));
        if (h == things_.end() || !h->second.contains("held")) continue;
        // Each hand-in stores its held texts by kind; here they become one flat list, so a hand-in
        // holding two kinds adds two entries.
        for (const auto& [kind, entry] : h->second["held"].items()) held.push_back(entry);
      }
      answer["held"] = held;
    }
    return reply(200, answer);
  }
  // Returning all feedback on a brief: the hand-ins named are returned and their held texts of that kind go.
  if (seg.size() == 6 && seg[5] == "return-all" && s.method == "POST") {
    json body = json::parse(s.body, nullptr, false);
    std::string kind = body.is_object() ? body.value("kind", "feedback") : "feedback";
    for (const json& id : body.is_object() ? body.value("handins", json::array()) : json::array()) {
      auto h = things_.find(seg[2] + "/" + std::to_string(id.get<int>()));
      // An id without a thing is skipped, and the answer is still ok.
      if (h == things_.end()) continue;
      if (h->second.contains("held")) h->second["held"].erase(kind);
      h->second["state"] = "returned";
      // The state is also in the brief's own row for the hand-in, which has to change along with
      // the thing.
      for (json& child : thing->second["children"])
        if (child.value("id", 0) == id.get<int>()) child["state"] = "returned";
    }
    return reply(200, {{"ok", true}});
  }
  if (seg.size() == 7 && seg[5] == "file") {
    // The number is compared as text, as the keys are built; a hand-in's first file is "0".
    auto file = files_.find(key + "/" + seg[6]);
    if (file == files_.end()) return reply(404, {{"error", "not-found"}});
    return reply(200, {{"name", file->second.first}, {"data", kelm::crypto::base64_encode(file->second.second)}});
  }
  if (seg.size() == 6 && seg[5] == "reply" && s.method == "POST") return reply(200, {{"ok", true}});
  if (seg.size() == 6 && seg[5] == "handin" && s.method == "POST") return hand_in(seg[2], thing->second, s.body);
  // A consent request joins the thing's consent record, with nobody's answer yet; a piece is asked once.
  if (seg.size() == 6 && seg[5] == "consent-request" && s.method == "POST") {
    json body = json::parse(s.body, nullptr, false);
    if (!body.is_object()) return reply(400, {{"error", "invalid-input"}});
    json& consent = thing->second["consent"];
    if (!consent.is_object()) consent = {{"aiReading", true}, {"requests", json::array()}};
    // This converts: the thing was found, and its key ends in an int id.
    const int id = std::stoi(seg[4]);
    const std::string purpose = body.value("purpose", "");
    // Both thing and purpose have to match, so the same piece can be asked again for another
    // purpose.
    for (const json& r : consent["requests"])
      if (r.value("thing", 0) == id && r.value("purpose", "") == purpose)
        return reply(409, {{"error", "already-asked"}, {"message", "This piece has been asked already"}});
    consent["requests"].push_back({{"thing", id},
                                   {"purpose", purpose},
                                   {"place", body.value("place", "")},
                                   {"answers", {{{"name", thing->second.value("owner", "")}, {"answer", ""}}}}});
    return reply(200, json::object());
  }
  if (seg.size() == 6 && (seg[5] == "hold" || seg[5] == "unhold")) {
    json body = json::parse(s.body, nullptr, false);
    std::string kind = body.value("kind", "feedback");
    json& held = thing->second["held"];
    // Made an object first, so that unhold on a thing with nothing held erases a missing key,
    // which does nothing.
    if (!held.is_object()) held = json::object();
    if (seg[5] == "hold")
      held[kind] = {{"handin", std::stoi(seg[4])}, {"kind", kind}, {"body", body.value("body", "")}};
    else
      held.erase(kind);
    return reply(200, {{"ok", true}});
  }
  return std::nullopt;
}

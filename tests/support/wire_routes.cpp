#include "support/wire_routes.h"

#include <sstream>

#include "platform/crypto.h"
#include "support/answers.h"
#include "support/signin_service.h"

using nlohmann::json;

namespace {
constexpr std::string_view kWireApi = "/kelm-api";

using answers::reply;

std::vector<std::string> segments(std::string_view path) {
  std::vector<std::string> out;
  std::stringstream in{std::string(path)};
  for (std::string part; std::getline(in, part, '/');)
    if (!part.empty()) out.push_back(part);
  return out;
}
}  // namespace

WireRoutes::WireRoutes(CourseServer& server) {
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
  return posts_;
}

std::optional<CourseServer::Answer> WireRoutes::serve(const CourseServer::Seen& s) {
  if (!s.header("authorization").value_or("").starts_with("Bearer ")) return reply(401, {{"error", "signed out"}});
  std::string_view path(s.path);
  path.remove_prefix(kWireApi.size());
  std::lock_guard l(m_);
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
      if (h == things_.end()) continue;
      if (h->second.contains("held")) h->second["held"].erase(kind);
      h->second["state"] = "returned";
      for (json& child : thing->second["children"])
        if (child.value("id", 0) == id.get<int>()) child["state"] = "returned";
    }
    return reply(200, {{"ok", true}});
  }
  if (seg.size() == 7 && seg[5] == "file") {
    auto file = files_.find(key + "/" + seg[6]);
    if (file == files_.end()) return reply(404, {{"error", "not-found"}});
    return reply(200, {{"name", file->second.first}, {"data", kelm::crypto::base64_encode(file->second.second)}});
  }
  if (seg.size() == 6 && seg[5] == "reply" && s.method == "POST") return reply(200, {{"ok", true}});
  // A consent request joins the thing's consent record, with nobody's answer yet; a piece is asked once.
  if (seg.size() == 6 && seg[5] == "consent-request" && s.method == "POST") {
    json body = json::parse(s.body, nullptr, false);
    if (!body.is_object()) return reply(400, {{"error", "invalid-input"}});
    json& consent = thing->second["consent"];
    if (!consent.is_object()) consent = {{"aiReading", true}, {"requests", json::array()}};
    const int id = std::stoi(seg[4]);
    const std::string purpose = body.value("purpose", "");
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
    if (!held.is_object()) held = json::object();
    if (seg[5] == "hold")
      held[kind] = {{"handin", std::stoi(seg[4])}, {"kind", kind}, {"body", body.value("body", "")}};
    else
      held.erase(kind);
    return reply(200, {{"ok", true}});
  }
  return std::nullopt;
}

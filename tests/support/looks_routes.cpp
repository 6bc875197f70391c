/*
 * Plays the service behind the looks pages: a fixed mentor list, a list of looks, and one look's
 * record with its sheet and replies. The only state that changes is the list of posted replies: a
 * POST adds to it, and later GETs show it in the reply count and in the record. Apart from the
 * mentors, requests pass through looks(), which holds the lock throughout because it both reads
 * and adds to that list.
 */
#include "support/looks_routes.h"

#include <chrono>

#include "platform/crypto.h"
#include "support/answers.h"
#include "support/signin_service.h"

using nlohmann::json;

namespace {
// Cut off the request path before matching, so the paths compared and recorded start at "/v1".
constexpr std::string_view kLooksApi = "/kelm-api";

using answers::reply;


// The points are offsets from x and y and must span the stated width and height. The last one is
// (160, 80), so a stroke placed at (140, 100) ends at (300, 180).
json stroke(const std::string& id, const std::string& colour, int x, int y) {
  return {{"id", id}, {"type", "freedraw"}, {"x", x}, {"y", y}, {"width", 160}, {"height", 80}, {"angle", 0},
          {"strokeColor", colour}, {"backgroundColor", "transparent"}, {"fillStyle", "solid"}, {"strokeWidth", 4},
          {"strokeStyle", "solid"}, {"roughness", 0}, {"opacity", 100}, {"seed", 7}, {"version", 1},
          {"versionNonce", 7}, {"isDeleted", false}, {"groupIds", json::array()}, {"boundElements", nullptr},
          {"updated", 1}, {"link", nullptr}, {"locked", false}, {"frameId", nullptr}, {"roundness", nullptr},
          {"points", json::array({json::array({0, 0}), json::array({80, 40}), json::array({160, 80})})},
          {"pressures", json::array()}, {"simulatePressure", true}, {"lastCommittedPoint", nullptr}};
}

// The sheet the teacher sent: a light picture with her outline on it, both hers.
std::string asked_sheet() {
  // The picture's 480 by 300 matches the size of the image element that shows it, so it is drawn
  // unscaled.
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='480' height='300'><rect width='480' "
                          "height='300' fill='#f1f3f5'/><rect x='120' y='80' width='240' height='140' fill='#ced4da'/></svg>";
  // The fileId must equal the key in `files` below, as that is how the element finds its picture.
  json image = {{"id", "base"}, {"type", "image"}, {"x", 0}, {"y", 0}, {"width", 480}, {"height", 300},
                {"angle", 0}, {"strokeColor", "transparent"}, {"backgroundColor", "transparent"},
                {"fillStyle", "solid"}, {"strokeWidth", 1}, {"strokeStyle", "solid"}, {"roughness", 0},
                {"opacity", 100}, {"seed", 3}, {"version", 1}, {"versionNonce", 3}, {"isDeleted", false},
                {"groupIds", json::array()}, {"boundElements", nullptr}, {"updated", 1}, {"link", nullptr},
                {"locked", true}, {"frameId", nullptr}, {"roundness", nullptr}, {"status", "saved"},
                {"fileId", "f1"}, {"scale", json::array({1, 1})}, {"crop", nullptr}};
  // Runs from (140, 100) to (300, 180), inside the darker rectangle, which covers 120 to 360
  // across and 80 to 220 down.
  json outline = stroke("t1", "#1971c2", 140, 100);
  // Marks the outline as drawn by the sheet's owner; the picture carries no such mark.
  outline["customData"] = {{"by", "asha"}, {"origin", "drawn"}, {"at", 1}};
  json files = {{"f1",
                 {{"id", "f1"}, {"mimeType", "image/svg+xml"}, {"created", 1},
                  {"dataURL", "data:image/svg+xml;base64," + kelm::crypto::base64_encode(svg)}}}};
  // Dumped to text because the record carries the sheet as a string, not as a nested object.
  return json{{"type", "excalidraw"}, {"version", 2}, {"elements", json::array({image, outline})}, {"files", files},
              {"appState", {{"viewBackgroundColor", "#ffffff"}}}}
      .dump();
}
}  // namespace

// The looks handler captures this object, so it must outlive the server's use of it; the mentors
// handler needs no state.
LooksRoutes::LooksRoutes(CourseServer& server, std::string course) : course_(std::move(course)) {
  server.route(SignInService::kApiHost, "/kelm-api/v1/mentors", [](const CourseServer::Seen&) {
    return std::optional<CourseServer::Answer>(
        reply(200, {{"mentors", json::array({{{"username", "mo"},
                                              {"name", "Mo Verma"},
                                              {"org", "Studio Verma"},
                                              {"areas", json::array({"furniture"})},
                                              {"bio", "Bends wood for a living."}}})}}));
  });
  server.route(SignInService::kApiHost, "/kelm-api/v1/looks", [this](const CourseServer::Seen& s) { return looks(s); });
}

std::vector<LooksRoutes::Post> LooksRoutes::posts() const {
  std::lock_guard l(m_);
  return posts_;
}

std::optional<CourseServer::Answer> LooksRoutes::looks(const CourseServer::Seen& s) {
  std::string_view path = s.path;
  // Removing more than the view holds would be undefined; the route's own prefix, which begins
  // with kLooksApi, ensures the path is long enough.
  path.remove_prefix(kLooksApi.size());
  // Holds the course, so for course "c1" the record is at /v1/looks/asha/c1/ followed by kAskedId,
  // and another course's path ends in the 404 below.
  const std::string asked = "/v1/looks/asha/" + course_ + "/" + kAskedId;
  std::lock_guard l(m_);
  // Ravi's reply is there from the start, so the count is 1, then 2 from the first posted reply
  // on, however many follow.
  const bool replied = !posts_.empty();
  if (path == "/v1/looks") {
    // Times are set back from now in milliseconds, so they never grow stale: this look is a day
    // old (86400000), the one asked about an hour (3600000).
    json mine = {{"course", course_}, {"question", "Can you look at take 2 again?\nThe joint."},
                 {"byName", "Asha Rao"}, {"replies", 1}, {"at", answers::now_ms() - 86400000}};
    json for_me = {{"owner", "asha"}, {"course", course_}, {"id", kAskedId},
                   {"question", "Where would you put the hinge"}, {"byName", "Asha Rao"},
                   {"replies", replied ? 2 : 1}, {"at", answers::now_ms() - 3600000}};
    return reply(200, {{"mine", json::array({mine})}, {"forMe", json::array({for_me})}});
  }
  if (path == asked && s.method == "GET") {
    // Half an hour old, so it falls after the look was asked and before any reply posted in the
    // test.
    json replies = json::array({{{"by", "ravi"},
                                 {"name", "Ravi Kumar"},
                                 {"at", answers::now_ms() - 1800000},
                                 {"elements", json::array({stroke("r1", "#e03131", 60, 180)})},
                                 {"files", json::object()},
                                 {"note", "Lower, near the seat"}}});
    // Posted replies follow Ravi's in the order they came, under Sam's name and stamped with the
    // time of this read. The posted body has to be an object with elements and files, which are
    // read by key; a missing note becomes empty text.
    for (const auto& p : posts_)
      replies.push_back({{"by", "sam"}, {"name", "Sam Iyer"}, {"at", answers::now_ms()}, {"elements", p.body["elements"]},
                         {"files", p.body["files"]}, {"note", p.body.value("note", "")}});
    return reply(200, {{"id", kAskedId}, {"question", "Where would you put the hinge"}, {"by", "asha"},
                       {"byName", "Asha Rao"}, {"at", answers::now_ms() - 3600000}, {"asked", json::array({"sam", "ravi"})},
                       {"tool", "easel"}, {"source", nullptr}, {"closed", false}, {"role", "asked"},
                       {"sheet", asked_sheet()}, {"replies", replies}});
  }
  if (path == asked + "/reply" && s.method == "POST") {
    // The path is copied into a string of its own because the view points into the request.
    posts_.push_back({std::string(path), json::parse(s.body, nullptr, false)});
    return reply(200, json::object());
  }
  return reply(404, {{"error", "not-found"}});
}

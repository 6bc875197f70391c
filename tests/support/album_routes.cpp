/*
 * Builds canned JSON replies for one course and registers them on the double under the sign-in
 * service's API host. The constructor hooks four paths: the course and pin paths go to member
 * functions that cut off the API prefix and compare the rest exactly, while the person and the
 * looks are answered by lambdas. Replies are rebuilt per request from the course, title and brief
 * given at construction, with times counted back from now. The one thing that changes later is the
 * list of posted pins and looks, guarded by a mutex because handlers append to it while a test may
 * be reading. The brief reaches a WireRoutes only when put_brief_on is called.
 */
#include "support/album_routes.h"

#include <ctime>

#include "platform/crypto.h"
#include "support/answers.h"
#include "support/signin_service.h"
#include "support/wire_routes.h"

using nlohmann::json;

namespace {
// The handlers cut this many characters off the path, so it must stay the same text as the start
// of the paths registered in the constructor.
constexpr std::string_view kAlbumApi = "/kelm-api";

using answers::reply;

// Gives a UTC time counted back from now, so the replies keep the same age whenever the test runs.
// The text is 20 characters plus the ending null, which fits the buffer.
std::string iso_days_ago(int days) {
  std::time_t t = std::time(nullptr) - days * 86400;
  // gmtime hands back storage it reuses, so the value is copied out at once.
  std::tm tm = *std::gmtime(&t);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

json AlbumRoutes::picture(const std::string& colour) {
  // The colour goes into a single-quoted attribute as it is, so it must not contain a quote or
  // markup characters.
  const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='320' height='200'><rect width='320' "
                          "height='200' fill='" +
                          colour + "'/><rect x='110' y='60' width='100' height='80' fill='white'/></svg>";
  return {{"mime", "image/svg+xml"}, {"data", kelm::crypto::base64_encode(svg)}};
}

std::string AlbumRoutes::markup_sheet() {
  // The locked image has the same 320 by 200 size as the SVG from picture(), so the markup's
  // coordinates are the picture's own pixels. Its fileId has no entry in the sheet's empty files
  // object.
  json image = {{"id", "img"}, {"type", "image"}, {"x", 0}, {"y", 0}, {"width", 320}, {"height", 200},
                {"locked", true}, {"fileId", "f1"}, {"isDeleted", false}};
  // Points count from the stroke's x and y: (0,0) to (200,100) from (40,40) runs to (240,140),
  // inside the 320 by 200 frame. Width and height repeat that extent, so change them together with
  // the points.
  json stroke = {{"id", "m1"}, {"type", "freedraw"}, {"x", 40}, {"y", 40}, {"width", 200}, {"height", 100},
                 {"angle", 0}, {"strokeColor", "#e03131"}, {"backgroundColor", "transparent"},
                 {"fillStyle", "solid"}, {"strokeWidth", 4}, {"strokeStyle", "solid"}, {"roughness", 0},
                 {"opacity", 100}, {"seed", 7}, {"version", 1}, {"versionNonce", 7}, {"isDeleted", false},
                 {"groupIds", json::array()}, {"boundElements", nullptr}, {"updated", 1}, {"link", nullptr},
                 {"locked", false}, {"frameId", nullptr}, {"roundness", nullptr},
                 {"points", json::array({json::array({0, 0}), json::array({100, 50}), json::array({200, 100})})},
                 {"pressures", json::array()}, {"simulatePressure", true}, {"lastCommittedPoint", nullptr}};
  return json{{"type", "excalidraw"}, {"elements", json::array({image, stroke})}, {"files", json::object()}}.dump();
}

// Two of the handlers keep a pointer to this object, so it must outlive the server's use of them
// and must not be moved.
AlbumRoutes::AlbumRoutes(CourseServer& server, std::string course, std::string title, int brief)
    : course_(std::move(course)), title_(std::move(title)), brief_(brief) {
  server.route(SignInService::kApiHost, "/kelm-api/v1/courses", [this](const CourseServer::Seen& s) { return courses(s); });
  server.route(SignInService::kApiHost, "/kelm-api/v1/pins", [this](const CourseServer::Seen& s) { return pins(s); });
  server.route(SignInService::kApiHost, "/kelm-api/v1/me", [](const CourseServer::Seen&) {
    // The pins handler spells this username into its paths and owner field, so the two have to
    // change together.
    return std::optional<CourseServer::Answer>(reply(200, {{"username", "sam"}, {"name", "Sam Iyer"}}));
  });
  // A look whose reply asks about the second take.
  const std::string course_slug = course_;
  // The slug is captured by value, so this handler does not reach back into the object. The look's
  // time is worked out at each request.
  server.route(SignInService::kApiHost, "/kelm-api/v1/looks", [course_slug](const CourseServer::Seen&) {
    json look = {{"course", course_slug}, {"question", "Can you look at take 2 again?\nThe joint."},
                 {"byName", "Asha Rao"}, {"replies", 1}, {"at", iso_days_ago(1)}};
    return std::optional<CourseServer::Answer>(reply(200, {{"mine", json::array({look})}, {"forMe", json::array()}}));
  });
}

// Returns a copy made under the lock, so the caller can go through it while further posts arrive.
std::vector<AlbumRoutes::Post> AlbumRoutes::posts() const {
  std::lock_guard l(m_);
  return posts_;
}

// Answers with 404 for whatever it does not recognise, never with an empty optional. Apart from
// the posting branch the method is not looked at.
std::optional<CourseServer::Answer> AlbumRoutes::courses(const CourseServer::Seen& s) {
  std::string_view path = s.path;
  // With course "wood", "/kelm-api/v1/courses/wood" becomes "/v1/courses/wood". The cut is
  // unchecked, so the path must be at least as long as the prefix, which the registered routes
  // ensure.
  path.remove_prefix(kAlbumApi.size());
  if (path == "/v1/courses") return reply(200, {{"courses", json::array({{{"slug", course_}, {"title", title_}}})}});
  const std::string base = "/v1/courses/" + course_;
  if (path == base)
    return reply(200, {{"slug", course_},
                       {"title", title_},
                       {"lessons", json::array({{{"title", "Bending plywood"}, {"url", "https://learn.kelmtest.ac.in/" + course_ + "/bending/"}}})}});
  // A missing parameter reads as empty text, which matches neither the easel path nor the saved
  // version below.
  auto query = [&s](const std::string& key) {
    auto it = s.query.find(key);
    return it == s.query.end() ? std::string() : it->second;
  };
  // The room's project: two saves of the Easel's picture.
  if (path == base + "/pictures") return reply(200, {{"pictures", json::array({{{"path", "sketchbook/easel.jpg"}}})}});
  // Versions are listed newest first, three days old before four. The sha of the newer one is
  // compared again in the file branch.
  if (path == base + "/versions" && query("path") == "sketchbook/easel.jpg")
    return reply(200, {{"versions", json::array({{{"sha", "e2e2e2e2e2e2"}, {"at", iso_days_ago(3)}, {"message", "Sketchbook: easel"}},
                                                 {{"sha", "e1e1e1e1e1e1"}, {"at", iso_days_ago(4)}, {"message", "Sketchbook: easel"}}})}});
  // The newer sha gives the blue picture; another ref, or none at all, gives the green one, so a
  // test can tell the saves apart by colour.
  if (path == base + "/file" && query("path") == "sketchbook/easel.jpg")
    return reply(200, picture(query("ref") == "e2e2e2e2e2e2" ? "#1971c2" : "#2f9e44"));
  if (path == base + "/people")
    return reply(200, {{"instructors", json::array({{{"username", "asha"}, {"name", "Asha Rao"}}})},
                       {"students", json::array({{{"username", "ravi"}, {"name", "Ravi Kumar"}}})}});
  if ((path == base + "/pins" || path == base + "/looks") && s.method == "POST") {
    std::lock_guard l(m_);
    // The path is copied because the view points into the request. Parsing without exceptions
    // turns a malformed body into a discarded JSON value, so a bad post is still recorded and
    // answered.
    posts_.push_back({std::string(path), json::parse(s.body, nullptr, false)});
    // The id and url are the same for each post, so tests tell posts apart by their recorded path
    // and body.
    return reply(200, {{"id", "p9"}, {"url", "https://learn.kelmtest.ac.in/looks/9"}});
  }
  return reply(404, {{"error", "not-found"}});
}

std::optional<CourseServer::Answer> AlbumRoutes::pins(const CourseServer::Seen& s) {
  std::string_view path = s.path;
  path.remove_prefix(kAlbumApi.size());
  // For course "wood" the single pin lives at "/v1/pins/sam/wood/p1"; the list below must name the
  // same owner, course and id.
  const std::string pin = "/v1/pins/sam/" + course_ + "/p1";
  if (path == "/v1/pins")
    return reply(200, {{"mine", json::array({{{"owner", "sam"},
                                              {"course", course_},
                                              {"id", "p1"},
                                              {"title", "Hinge study"},
                                              {"at", iso_days_ago(2)},
                                              {"brief", {{"id", brief_}, {"title", kBriefTitle}}},
                                              {"marks", 1}}})}});
  if (path == pin + "/picture") return reply(200, picture("#f08c00"));
  // The sheet travels as a string holding JSON, so a reader parses the reply first and then the
  // sheet inside it.
  if (path == pin) return reply(200, {{"sheet", markup_sheet()}});
  return reply(404, {{"error", "not-found"}});
}

// Sets the full brief and the course's short listing of it. Both carry the same id, kind, title
// and state, and the pin list names the brief by the same id and title, so an edit to one belongs
// in the others.
void AlbumRoutes::put_brief_on(WireRoutes& wire) const {
  wire.set_thing(course_, brief_,
                 {{"id", brief_},
                  {"kind", "brief"},
                  {"kindName", "Brief"},
                  {"title", kBriefTitle},
                  {"body", "Bend one sheet into a stool.\n\nShow how the hinge carries the weight."},
                  {"state", "open"},
                  {"stateName", "Open"},
                  {"by", "Asha Rao"},
                  {"role", "student"},
                  {"can", json::array()},
                  {"data",
                   {{"team", false},
                    {"due", "2027-01-20 17:00"},
                    {"rubric", json::array({{{"criterion", "Structure"},
                                             {"strong", "Carries a person"},
                                             {"developing", "Carries a bag"},
                                             {"beginning", "Stands alone"}}})}}}});
  wire.set_course(course_, {{"title", title_},
                            {"role", "student"},
                            {"things", json::array({{{"id", brief_},
                                                     {"kind", "brief"},
                                                     {"kindName", "Brief"},
                                                     {"title", kBriefTitle},
                                                     {"state", "open"},
                                                     {"stateName", "Open"},
                                                     {"by", "Asha Rao"}}})},
                            {"stream", json::array()}});
}

/*
 * Serves a fixed set of project answers from one handler, registered under both the projects
 * prefix and the course room's prefix. The constructor builds the table of picture versions, and
 * the handler strips the gateway path and picks an answer by what is left. Requests for versions
 * or file contents from either prefix meet in one lookup over that table, which also logs the
 * files asked for. The table is not changed after construction; the mutex guards the log, which
 * grows as requests come in.
 */
#include "support/projects_routes.h"

#include "platform/crypto.h"
#include "support/answers.h"
#include "support/signin_service.h"

using answers::reply;
using nlohmann::json;

namespace {

// No slash at the end, so this one prefix takes both the bare project list and the paths below it.
constexpr std::string_view kProjects = "/kelm-api/v1/projects";

// One whiteboard element with the fields that don't matter to the tests held constant. Seed and
// nonce are derived from the version, so the same arguments give the same bytes on each run:
// version 1 gives 8 and 11, version 2 gives 9 and 22.
json element(const std::string& type, const std::string& id, int version, double x, double y, double w, double h,
             const std::string& stroke, const std::string& fill) {
  return {{"id", id},
          {"type", type},
          {"x", x},
          {"y", y},
          {"width", w},
          {"height", h},
          {"angle", 0},
          {"strokeColor", stroke},
          {"backgroundColor", fill},
          {"fillStyle", "solid"},
          {"strokeWidth", 2},
          {"strokeStyle", "solid"},
          {"roughness", 0},
          {"opacity", 100},
          {"groupIds", json::array()},
          {"frameId", nullptr},
          {"roundness", nullptr},
          {"seed", 7 + version},
          {"version", version},
          {"versionNonce", 11 * version},
          {"isDeleted", false},
          {"boundElements", nullptr},
          {"updated", 1765000000000},
          {"link", nullptr},
          {"locked", false}};
}

// Wraps the elements in a whole document and returns it as text, which is the form a version keeps
// and a file answer encodes.
std::string scene(const json& elements) {
  return json{{"type", "excalidraw"},
              {"version", 2},
              {"source", "kelm-studio"},
              {"elements", elements},
              {"appState", {{"viewBackgroundColor", "#ffffff"}}},
              {"files", json::object()}}
      .dump();
}

// The Easel sheet before: a house front (a wall and a roof line) and a door; after: the door moved and a window added.
std::string easel(bool after) {
  // Ids are what tie the two sheets together. Between them the wall and roof stay equal, the door
  // keeps its id with version 2 and x going from 160 to 330, the window appears, and the sign is
  // gone, so a comparison meets a change, an addition and a removal.
  json els = json::array();
  els.push_back(element("rectangle", "wall", 1, 100, 200, 400, 260, "#1e1e1e", "#ffec99"));
  json roof = element("line", "roof", 1, 100, 200, 400, 0, "#c92a2a", "transparent");
  // Points count from the element's own x and y, so from (100, 200) the roof runs through (100,
  // 200), (300, 60) and (500, 200), resting on the wall's top edge. The height passed as 0 above
  // is then set to the real rise of 140.
  roof["points"] = json::array({json::array({0, 0}), json::array({200, -140}), json::array({400, 0})});
  roof["height"] = 140;
  els.push_back(roof);
  els.push_back(element("rectangle", "door", after ? 2 : 1, after ? 330 : 160, 340, 80, 120, "#1e1e1e", "#a5d8ff"));
  if (after)
    els.push_back(element("ellipse", "window", 1, 170, 250, 90, 90, "#1971c2", "#d0ebff"));
  else
    els.push_back(element("rectangle", "sign", 1, 380, 230, 90, 40, "#2f9e44", "#b2f2bb"));
  return scene(els);
}

std::string svg(const std::string& colour) {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='160' height='110'><rect width='160' height='110' fill='" +
         colour + "'/><circle cx='80' cy='55' r='30' fill='white'/></svg>";
}

// The order and names of these fields are relied on by the lookups below: sha picks the version,
// text is the raw content and is encoded only when a file is answered.
json version(const std::string& sha, const std::string& at, const std::string& message, const std::string& mime,
             const std::string& text) {
  return {{"sha", sha}, {"at", at}, {"message", message}, {"mime", mime}, {"text", text}};
}

}  // namespace

// Adds strokes until their serialised size reaches the wanted bytes. The document around them and
// the added rectangles are not counted, so the result comes out somewhat larger; zero bytes gives
// no strokes at all.
std::string ProjectsRoutes::big_scene(std::size_t bytes, bool moved) {
  json els = json::array();
  std::size_t size = 0;
  for (int i = 0; size < bytes; ++i) {
    // Sixty strokes to a row, 40 apart: stroke 62 is column 2 of row 1, at (80, 40), and when
    // moved at (86, 40) with version 2. The shift leaves the number of digits alone, so both
    // scenes of one size hold the same strokes.
    int col = i % 60, row = i / 60;
    bool shifted = moved && i % 2 == 0;
    json e = element("freedraw", "s" + std::to_string(i), shifted ? 2 : 1, col * 40.0 + (shifted ? 6 : 0), row * 40.0,
                     30, 30, i % 3 ? "#1e1e1e" : "#e8590c", "transparent");
    json pts = json::array();
    // 120 points in four sweeps from left to right, going down one unit every four points. The
    // last is (29.25, 29.5), so the stroke stays inside its 30 by 30 box.
    for (int k = 0; k < 120; ++k) pts.push_back(json::array({(k % 30) + 0.25, (k / 4) + 0.5}));
    e["points"] = pts;
    e["pressures"] = json::array();
    e["simulatePressure"] = true;
    // Measured before the element is moved into the array, with one byte more for the comma
    // between elements.
    size += e.dump().size() + 1;
    els.push_back(std::move(e));
  }
  // These lie at y -60 to -20, above the first row of strokes at 0, so they cover none of them,
  // and their ids start with "new" so they can't match a stroke's.
  if (moved)
    for (int k = 0; k < 20; ++k)
      els.push_back(element("rectangle", "new" + std::to_string(k), 1, k * 80.0, -60, 60, 40, "#2f9e44", "#b2f2bb"));
  return scene(els);
}

ProjectsRoutes::ProjectsRoutes(CourseServer& server) {
  const std::string png = "image/svg+xml";
  // Each list must hold at least one version and start with the newest: the project summary takes
  // sizes from the first entry and a file request falls back to it.
  pictures_["sketchbook/easel.excalidraw"] = json::array(
      {version("b2c3d4e5f6a7", "2026-12-15T11:40:00Z", "Sketchbook: easel", "application/json", easel(true)),
       version("a1b2c3d4e5f6", "2026-12-14T09:05:00Z", "Sketchbook: easel", "application/json", easel(false))});
  // The two scenes are 10 MiB of strokes each. The newest sha is also the one the project summary
  // gives as its head and the history lists first, so these have to be changed together.
  pictures_[kBigPath] = json::array({version("d4e5f6a7b8c9", "2026-12-16T15:00:00Z", "Sketchbook: idea b",
                                             "application/json", big_scene(10u << 20, true)),
                                     version("c3d4e5f6a7b8", "2026-12-12T15:00:00Z", "Sketchbook: idea b",
                                             "application/json", big_scene(10u << 20, false))});
  // The sheet's mime is empty here and is passed on as it is, so a client gets a file whose type
  // it has to tell from the path or the content. Both files of this pin share one sha, as if saved
  // together.
  pictures_["pins/20261203-0915-roof/sheet.excalidraw"] = json::array(
      {version("e5f6a7b8c9d0", "2026-12-03T09:15:00Z", "Pinned for the studio walk: Roof", "", easel(false))});
  pictures_["pins/20261203-0915-roof/a.png"] = json::array(
      {version("e5f6a7b8c9d0", "2026-12-03T09:15:00Z", "Pinned for the studio walk: Roof", png, svg("#f08c00"))});
  pictures_["precedents/villa_savoye.png"] =
      json::array({version("f6a7b8c9d0e1", "2026-12-01T08:00:00Z", "Precedent shelf: 1 item", png, svg("#5c7cfa"))});
  // Routes come after the table is filled, so no request finds it half built. The handlers hold
  // this, so the object has to live for as long as the server may call them.
  server.route(SignInService::kApiHost, std::string(kProjects),
               [this](const CourseServer::Seen& s) { return serve(s); });
  // The same project as the course room of that name reads it.
  server.route(SignInService::kApiHost, std::string("/kelm-api/v1/courses/") + kName + "/",
               [this](const CourseServer::Seen& s) { return serve(s); });
}

std::vector<std::string> ProjectsRoutes::files_asked() const {
  std::lock_guard l(m_);
  return files_asked_;
}

// Goes from the exact list path to the course room and then to the one project, and answers 404
// for what none of them takes. The method is checked only for the list.
std::optional<CourseServer::Answer> ProjectsRoutes::serve(const CourseServer::Seen& s) {
  const std::string path = s.path.substr(std::string("/kelm-api").size());
  // A missing parameter reads as an empty text, so a request without a path ends as "no such file"
  // and one without a ref gets the newest version.
  auto query = [&](const std::string& k) {
    auto it = s.query.find(k);
    return it == s.query.end() ? std::string() : it->second;
  };
  const std::string url = std::string("https://code.kelmtest.ac.in/") + kOwner + "/" + kName;
  if (path == "/v1/projects" && s.method == "GET") {
    json mine = {{"owner", kOwner},
                 {"name", kName},
                 {"kind", "own"},
                 {"private", true},
                 {"description", "Roof and site studies for the urban studio"},
                 {"updated", "2026-12-16T15:00:00Z"},
                 {"empty", false},
                 {"url", url}};
    // The entries differ on purpose of kind, and the GitHub copy is empty and has no updated time,
    // so a client has to cope with that field being absent.
    return reply(200,
                 {{"projects", json::array({mine,
                                            {{"owner", "studio-urban"},
                                             {"name", "course-urban-design"},
                                             {"kind", "course"},
                                             {"private", false},
                                             {"description", "Briefs and readings"},
                                             {"updated", "2026-12-10T08:00:00Z"},
                                             {"empty", false},
                                             {"url", "https://code.kelmtest.ac.in/studio-urban/course-urban-design"}},
                                            {{"owner", "tara"},
                                             {"name", "github--tldraw--tldraw"},
                                             {"kind", "github"},
                                             {"private", false},
                                             {"description", "A copy to read"},
                                             {"empty", true},
                                             {"url", "https://code.kelmtest.ac.in/tara/github--tldraw--tldraw"}},
                                            {{"owner", "studio-urban"},
                                             {"name", "site-team-a1b2c3"},
                                             {"kind", "team"},
                                             {"private", true},
                                             {"description", "Our group site model"},
                                             {"updated", "2026-12-14T12:00:00Z"},
                                             {"empty", false},
                                             {"url", "https://code.kelmtest.ac.in/studio-urban/site-team-a1b2c3"}}})}});
  }
  const std::string mine = std::string("/v1/projects/") + kOwner + "/" + kName;
  const std::string room = std::string("/v1/courses/") + kName + "/";
  // Only the room has this listing; the project gives the same paths among the files of its
  // summary.
  if (path == room + "pictures") {
    json pictures = json::array();
    std::lock_guard l(m_);
    for (auto& [p, v] : pictures_) pictures.push_back({{"path", p}});
    return reply(200, {{"pictures", pictures}});
  }
  // The room offers just versions and file besides its pictures; history, checks and people are
  // answered under the project only.
  if (path.starts_with(room) && !path.starts_with(mine)) {
    const std::string rest = path.substr(room.size());
    if (rest != "versions" && rest != "file") return reply(404, {{"error", "no such route"}});
    return versions_or_file(rest, query("path"), query("ref"));
  }
  if (!path.starts_with(mine)) return reply(404, {{"error", "no such project"}});
  // The part after the project's name and its slash: /v1/projects/tara/roof-study/history gives
  // "history", and the bare project path counts as "info".
  const std::string what = path.size() > mine.size() ? path.substr(mine.size() + 1) : "info";
  if (what == "info") {
    json files = json::array();
    std::lock_guard l(m_);
    // The size is that of the newest version's text before encoding. The three files added after
    // the loop appear in this list only, so asking for their contents gives 404.
    for (auto& [p, v] : pictures_) files.push_back({{"path", p}, {"size", v[0]["text"].get<std::string>().size()}});
    files.push_back({{"path", "sketchbook/easel.jpg"}, {"size", 48213}});
    files.push_back({{"path", "README.md"}, {"size", 1024}});
    files.push_back({{"path", "tools/measure.py"}, {"size", 1100000}});
    return reply(
        200, {{"project",
               {{"owner", kOwner},
                {"name", kName},
                {"kind", "own"},
                {"private", true},
                {"url", url},
                {"defaultBranch", "main"}}},
              {"head", {{"sha", "d4e5f6a7b8c9"}, {"at", "2026-12-16T15:00:00Z"}, {"message", "Sketchbook: idea b"}}},
              {"checks", {{"state", "success"}}},
              {"files", files},
              {"truncated", false}});
  }
  // The first commit carries no checks, next to one that succeeded and one that failed, so all
  // three cases appear in one answer.
  if (what == "history")
    return reply(
        200, {{"versions",
               json::array({{{"sha", "d4e5f6a7b8c9"},
                             {"message", "Sketchbook: idea b"},
                             {"author", "Tara Iyer"},
                             {"at", "2026-12-16T15:00:00Z"},
                             {"checks", {{"state", "success"}}},
                             {"files", json::array({{{"path", kBigPath}, {"status", "modified"}}})}},
                            {{"sha", "b2c3d4e5f6a7"},
                             {"message", "Sketchbook: easel"},
                             {"author", "Tara Iyer"},
                             {"at", "2026-12-15T11:40:00Z"},
                             {"checks", {{"state", "failure"}}},
                             {"files", json::array({{{"path", "sketchbook/easel.excalidraw"}, {"status", "modified"}},
                                                    {{"path", "sketchbook/easel.jpg"}, {"status", "modified"}}})}},
                            {{"sha", "0a1b2c3d4e5f"},
                             {"message", "Initial commit"},
                             {"author", "Kelmhub"},
                             {"at", "2026-11-30T08:00:00Z"},
                             {"files", json::array({{{"path", "README.md"}, {"status", "added"}}})}}})},
              {"more", false}});
  if (what == "checks")
    return reply(200, {{"runs", json::array({{{"sha", "d4e5f6a7b8c9"},
                                              {"context", "ci/woodpecker/push/woodpecker"},
                                              {"state", "success"},
                                              {"message", "Sketchbook: idea b"},
                                              {"at", "2026-12-16T15:02:00Z"},
                                              {"description", "3 steps passed"},
                                              {"url", kRunUrl}}})}});
  if (what == "people")
    return reply(200,
                 {{"ownerName", "Tara Iyer"}, {"people", json::array({{{"name", "Asha Rao"}, {"username", "asha"}}})}});
  // Called without the mutex held, since the lookup locks it itself and a std::mutex can't be
  // locked twice by one thread.
  if (what == "versions" || what == "file") return versions_or_file(what, query("path"), query("ref"));
  return reply(404, {{"error", "no such route"}});
}

std::optional<CourseServer::Answer> ProjectsRoutes::versions_or_file(const std::string& what, const std::string& path,
                                                                     const std::string& ref) {
  std::lock_guard l(m_);
  auto it = pictures_.find(path);
  if (it == pictures_.end()) return reply(404, {{"error", "no such file"}});
  if (what == "versions") {
    json list = json::array();
    // Leaves out mime and text, so listing the large scenes does not send their content.
    for (auto& v : it->second) list.push_back({{"sha", v["sha"]}, {"at", v["at"]}, {"message", v["message"]}});
    return reply(200, {{"versions", list}});
  }
  // Logged as path@ref, such as sketchbook/easel.excalidraw@a1b2c3d4e5f6. Version listings and
  // unknown paths have returned by now and are not in the log.
  files_asked_.push_back(it->first + "@" + ref);
  // A version of the project that did not touch the file (the head, say) has the file's newest version.
  const json* at = &it->second[0];
  // For the Easel sheet, ref a1b2c3d4e5f6 picks the older version, while the head d4e5f6a7b8c9
  // matches neither and leaves the newest, b2c3d4e5f6a7.
  for (auto& v : it->second)
    if (v["sha"] == ref) at = &v;
  return reply(200, {{"mime", (*at)["mime"]}, {"data", kelm::crypto::base64_encode((*at)["text"].get<std::string>())}});
}

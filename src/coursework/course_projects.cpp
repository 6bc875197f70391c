/*
 * Turns untrusted command arguments into GET routes for the course server, and probes whether the
 * code reader answers. Each route builder tests its arguments first and gives either a finished
 * route or an error text. `project_get` takes that result as it is, so a refused argument ends the
 * command before a request goes out. The health probe takes another way: it needs no `Auth`,
 * builds its address from the environment's tools and folds failures into false.
 */
#include "coursework/course_projects.h"
#include "platform/try.h"

#include <algorithm>
#include <array>

#include "core/studio.h"
#include "platform/http.h"
#include "platform/text.h"
#include "platform/url.h"
#include "servers/server_list.h"
#include "signin/api_client.h"
#include "signin/signin.h"

namespace kelm {

namespace {

constexpr std::size_t kOwnerMax = 63;
constexpr std::size_t kRepoMax = 100;
constexpr std::size_t kPathMax = 300;
constexpr std::uint32_t kLastPage = 50;
// A health answer is a few bytes; anything much larger is not one.
constexpr std::size_t kHealthAnswerCap = 64 * 1024;
// The accepted values of `what`. It is copied into the route unescaped, so a new part must be
// added here before `kelm_project_route` lets it through.
constexpr std::array<std::string_view, 6> kProjectParts = {"info", "file", "checks", "people", "history", "versions"};

// "path=" and the path, form-encoded.
std::string path_piece(std::string_view path) {
  return url::form_urlencoded_serialize({{"path", std::string(path)}});
}

}  // namespace

bool project_name_ok(std::string_view name, std::size_t max) {
  // Refusing a leading '.' also rules out "." and "..", which would otherwise change the route's
  // meaning as path segments.
  if (name.empty() || name.size() > max || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return ascii_alnum(c) || c == '.' || c == '_' || c == '-'; });
}

bool project_path_ok(std::string_view path) {
  if (path.empty() || path.size() > kPathMax || path.front() == '/' || path.find('\\') != std::string_view::npos)
    return false;
  // Walks the pieces between slashes. "a//b" fails on its empty middle piece, and "a/" fails too:
  // `start` then equals the size, where `substr` still gives a valid empty piece.
  for (std::size_t start = 0;;) {
    auto slash = path.find('/', start);
    auto piece = path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (piece.empty() || piece == "." || piece == "..") return false;
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

bool project_version_ok(std::string_view sha) {
  // Capital hex digits are refused. What passes needs no escaping, so the route builders append it
  // to "ref=" directly.
  return sha.size() >= 7 && sha.size() <= 64 &&
         std::all_of(sha.begin(), sha.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool project_room_ok(std::string_view room) {
  return !room.empty() && room.size() <= 80 && std::all_of(room.begin(), room.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// Example: "ana", "notes", "file" with path "a/b.txt", version "abcdef1" and page 0 gives
// /v1/projects/ana/notes/file?path=a%2Fb.txt&ref=abcdef1&page=1.
Result<std::string> kelm_project_route(std::string_view owner, std::string_view repo, std::string_view what,
                                       const std::optional<std::string>& path, const std::optional<std::string>& sha,
                                       std::optional<std::uint32_t> page) {
  if (!project_name_ok(owner, kOwnerMax) || !project_name_ok(repo, kRepoMax) ||
      std::find(kProjectParts.begin(), kProjectParts.end(), what) == kProjectParts.end())
    return fail(kNotAProject);
  std::string route = "/v1/projects/" + std::string(owner) + "/" + std::string(repo);
  // "info" is the project itself, so it adds no segment.
  if (what != "info") route += "/" + std::string(what);
  std::vector<std::string> query;
  if (path) {
    if (!project_path_ok(*path)) return fail(kNotAFileInTheProject);
    query.push_back(path_piece(*path));
  }
  if (sha) {
    if (!project_version_ok(*sha)) return fail(kNotAVersion);
    query.push_back("ref=" + *sha);
  }
  // A page out of range is moved to the nearest limit, not refused: 0 becomes 1 and 99 becomes 50.
  if (page) query.push_back("page=" + std::to_string(std::clamp<std::uint32_t>(*page, 1, kLastPage)));
  for (std::size_t i = 0; i < query.size(); ++i) route += (i == 0 ? "?" : "&") + query[i];
  return route;
}

Result<std::string> project_file_route(std::string_view room, std::string_view path, std::string_view sha) {
  // Here the version is required, and a bad room, path or version all give the same error text.
  if (!project_room_ok(room) || !project_path_ok(path) || !project_version_ok(sha)) return fail(kNotAPicture);
  return "/v1/courses/" + std::string(room) + "/file?" + path_piece(path) + "&ref=" + std::string(sha);
}

Result<std::string> project_versions_route(std::string_view room, std::string_view path) {
  if (!project_room_ok(room) || !project_path_ok(path)) return fail(kNotAPicture);
  return "/v1/courses/" + std::string(room) + "/versions?" + path_piece(path);
}

Result<std::string> project_pictures_route(std::string_view room) {
  if (!project_room_ok(room)) return fail(kNotACourse);
  return "/v1/courses/" + std::string(room) + "/pictures";
}

std::optional<std::string> code_reader_health_url(const Environment& env) {
  auto it = std::find_if(env.tools.begin(), env.tools.end(), [](const Service& s) { return s.id == "kelmhub"; });
  if (it == env.tools.end()) return std::nullopt;
  // A view into `env`, trimmed so that a home ending in '/' doesn't double the slash; the result
  // is a copy and doesn't depend on `env`.
  std::string_view home = it->home;
  while (home.ends_with('/')) home.remove_suffix(1);
  return std::string(home) + "/-/reader/health";
}

bool code_reader_answer_ok(long status, std::string_view body) {
  if (status < 200 || status > 299) return false;
  // With exceptions turned off, malformed text parses to a discarded value, which the object test
  // below rejects.
  Json value = Json::parse(body, nullptr, false);
  if (!value.is_object()) return false;
  auto ok = value.find("ok");
  // The type is tested before `get<bool>`, which would throw on another type; "ok": 1 or "ok":
  // "true" therefore counts as false.
  return ok != value.end() && ok->is_boolean() && ok->get<bool>();
}

// `env` is taken by value so that the coroutine frame owns it across the suspension.
rt::Awaitable<bool> code_reader_ready(Environment env) {
  auto address = code_reader_health_url(env);
  if (!address) co_return false;
  http::Request req;
  req.url = std::move(*address);
  req.timeout = kCodeReaderTimeout;
  auto answer = co_await http::build_api_client().fetch(std::move(req), kHealthAnswerCap);
  co_return answer.has_value() && code_reader_answer_ok(answer->head.status, answer->body);
}

rt::Awaitable<Result<Json>> project_get(Auth& auth, Environment env, Result<std::string> route) {
  // A failed route returns its error here, before `api_call` is reached.
  auto address = CO_TRY(std::move(route));
  co_return co_await api_call(std::move(env), auth, "GET", std::move(address), std::nullopt);
}

namespace {

// Wraps the answer for the command: a reader that isn't ready is a successful result holding
// false, not an error.
rt::Awaitable<Result<Json>> code_reader_answer(Environment env) {
  bool ready = co_await code_reader_ready(std::move(env));
  co_return Json(ready);
}

}  // namespace

void register_course_projects_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  using O = std::optional<std::string>;
  using Page = std::optional<std::uint32_t>;
  c.task("kelm_project",
         reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<S>("owner"), arg<S>("repo"), arg<S>("what"),
               arg<O>("path"), arg<O>("sha"), arg<Page>("page")),
         [](Studio& studio, Auth& auth, const S& owner, const S& repo, const S& what, const O& path, const O& sha,
            Page page) {
           // The route is built before the coroutine is created and handed over by value, so the
           // task keeps no reference to the argument strings; only `auth` is held by reference.
           return project_get(auth, current_environment(studio),
                              kelm_project_route(owner, repo, what, path, sha, page));
         });
  c.task("project_file",
         reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<S>("room"), arg<S>("path"), arg<S>("sha")),
         [](Studio& studio, Auth& auth, const S& room, const S& path, const S& sha) {
           return project_get(auth, current_environment(studio), project_file_route(room, path, sha));
         });
  c.task("project_versions", reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<S>("room"), arg<S>("path")),
         [](Studio& studio, Auth& auth, const S& room, const S& path) {
           return project_get(auth, current_environment(studio), project_versions_route(room, path));
         });
  c.task("project_pictures", reads(shared<Studio>("studio"), shared<Auth>("auth"), arg<S>("room")),
         [](Studio& studio, Auth& auth, const S& room) {
           return project_get(auth, current_environment(studio), project_pictures_route(room));
         });
  c.task("code_reader_ready", reads(shared<Studio>("studio")),
         [](Studio& studio) { return code_reader_answer(current_environment(studio)); });
}

}  // namespace kelm

/*
 * Answers DOI lookups and the shelf and lab calls from values a test has set, and keeps the posts
 * for the test to read. Lookups on the Crossref host go to serve_crossref; the rest goes to
 * serve_api, which wants a bearer header first. Setters, getter and handlers share one lock.
 */
#include "support/shelf_routes.h"

#include "support/answers.h"
#include "support/signin_service.h"

using nlohmann::json;

namespace {
constexpr std::string_view kShelfApi = "/kelm-api";

using answers::reply;

// The DOI of a /works/ path, whether or not its slash came percent-encoded.
std::string doi_of_path(std::string_view path) {
  // The path must begin with /works/, as the route ensures. After that, 10.1000%2Fabc becomes
  // 10.1000/abc; a percent sign without two characters after it is copied as it is.
  path.remove_prefix(std::string_view("/works/").size());
  std::string out;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '%' && i + 2 < path.size()) {
      out.push_back(static_cast<char>(std::stoi(std::string(path.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}
}  // namespace

ShelfRoutes::ShelfRoutes(CourseServer& server) {
  auto api = [this](const CourseServer::Seen& s) { return serve_api(s); };
  for (const char* prefix : {"/kelm-api/v1/labs", "/kelm-api/v1/courses/"})
    server.route(SignInService::kApiHost, prefix, api);
  server.route(kCrossrefHost, "/works/", [this](const CourseServer::Seen& s) { return serve_crossref(s); });
}

// Adds without replacing. The lookup takes the first match, so setting the same DOI again has no
// effect on the answer.
void ShelfRoutes::set_work(const std::string& doi, json message) {
  std::lock_guard l(m_);
  works_.emplace_back(doi, std::move(message));
}

void ShelfRoutes::set_labs(json labs) {
  std::lock_guard l(m_);
  labs_ = std::move(labs);
}

void ShelfRoutes::set_project_exists(bool exists) {
  std::lock_guard l(m_);
  project_ = exists;
}

std::vector<ShelfRoutes::Post> ShelfRoutes::posts() const {
  std::lock_guard l(m_);
  return posts_;
}

std::optional<CourseServer::Answer> ShelfRoutes::serve_crossref(const CourseServer::Seen& s) {
  std::lock_guard l(m_);
  std::string doi = doi_of_path(s.path);
  for (const auto& [known, message] : works_)
    if (known == doi) return reply(200, {{"status", "ok"}, {"message", message}});
  return reply(404, {{"status", "error"}, {"message", "Resource not found."}});
}

std::optional<CourseServer::Answer> ShelfRoutes::serve_api(const CourseServer::Seen& s) {
  // Checked before anything is recorded, so a signed-out call leaves no post behind.
  if (!s.header("authorization").value_or("").starts_with("Bearer ")) return reply(401, {{"error", "signed out"}});
  std::string_view path(s.path);
  path.remove_prefix(kShelfApi.size());
  std::lock_guard l(m_);
  if (path == "/v1/labs" && s.method == "GET") return reply(200, labs_);
  if (s.method != "POST") return std::nullopt;
  // Bad JSON does not throw here; it gives a discarded value, which is still stored with the post.
  json body = json::parse(s.body, nullptr, false);
  if (path.starts_with("/v1/courses/") && path.ends_with("/shelf")) {
    posts_.push_back({std::string(path), body});
    // The post is already stored at this point, so a test can see what was sent even when the
    // answer is 409.
    if (!project_) return reply(409, {{"error", "needsProject"}, {"message", "Start your project first."}});
    return reply(200, {{"ok", true}, {"items", body.is_object() ? body.value("items", json::array()).size() : 0}});
  }
  if (path.starts_with("/v1/labs/") && path.ends_with("/send")) {
    posts_.push_back({std::string(path), body});
    return reply(200, {{"reference", "LAB-7"}});
  }
  return std::nullopt;
}

#pragma once
// Read-only views of the course server's projects: a project's summary, file, checks, people, history or file
// versions by owner and repository; a course room's pictures, a picture's versions and one version; and whether
// the Kelmhub code reader is up. Commands: kelm_project, project_file, project_versions, project_pictures,
// code_reader_ready.
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "platform/json.h"
#include "platform/runtime.h"

namespace kelm {

class Commands;
struct Auth;
struct Environment;

inline constexpr std::string_view kNotAProject = "not a project";
inline constexpr std::string_view kNotAFileInTheProject = "not a file in the project";
inline constexpr std::string_view kNotAVersion = "not a version";
inline constexpr std::string_view kNotAPicture = "not a picture in the project";
inline constexpr std::string_view kNotACourse = "not a course";
inline constexpr auto kCodeReaderTimeout = std::chrono::seconds(4);

// 1 to `max` bytes of ASCII letters, digits, '.', '_' and '-', not beginning with '.'.
bool project_name_ok(std::string_view name, std::size_t max);
// 1 to 300 bytes, relative, no '\', and no empty, "." or ".." piece between the '/'s.
bool project_path_ok(std::string_view path);
// 7 to 64 bytes of 0-9 and a-f.
bool project_version_ok(std::string_view sha);
// 1 to 80 bytes of a-z, 0-9 and '-'.
bool project_room_ok(std::string_view room);

// The GET paths under /v1/ the commands send, after their checks.
Result<std::string> kelm_project_route(std::string_view owner, std::string_view repo, std::string_view what,
                                       const std::optional<std::string>& path, const std::optional<std::string>& sha,
                                       std::optional<std::uint32_t> page);
Result<std::string> project_file_route(std::string_view room, std::string_view path, std::string_view sha);
Result<std::string> project_versions_route(std::string_view room, std::string_view path);
Result<std::string> project_pictures_route(std::string_view room);

// The Kelmhub service's reader health address, or nothing when the environment has no Kelmhub.
std::optional<std::string> code_reader_health_url(const Environment& env);
// True only for a 2xx answer whose body is an object with "ok": true.
bool code_reader_answer_ok(long status, std::string_view body);
// Asks the code reader, without credentials, for at most 4 s. Never fails: every failure is false.
rt::Awaitable<bool> code_reader_ready(Environment env);

// Sends a checked route through the API client; the server's JSON or the client's error text. `auth` must
// outlive the returned task.
rt::Awaitable<Result<Json>> project_get(Auth& auth, Environment env, Result<std::string> route);

// The four project reads on the signed-in user of the current environment, and code_reader_ready.
void register_course_projects_commands(Commands& c);

}  // namespace kelm

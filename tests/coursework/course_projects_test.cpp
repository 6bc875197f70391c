/*
 * Checks the rules for project names, paths, versions and rooms, then the request routes built
 * from them, then the commands on top. A route builder gives either a route or a refusal text, so
 * the expected values hold one or the other and are compared whole. The last test calls commands
 * by name through a table and expects such refusals back as command errors.
 */
#include "coursework/course_projects.h"

#include <gtest/gtest.h>

#include "core/studio.h"
#include "servers/server_list.h"
#include "signin/signin.h"
#include "support/call_command.h"
#include "support/memory_keychain.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

using Route = Result<std::string>;
Route refused(std::string_view text) {
  return std::unexpected(std::string(text));
}

// The second argument is the longest length allowed, 63 for an owner and 100 for a repo. A name of
// 64 letters therefore fails as an owner yet passes as a repo, and 101 letters fail as both.
TEST(CourseProjects, NameRules) {
  struct Case {
    std::string name;
    bool owner, repo;
  };
  const std::vector<Case> cases = {
      {"o", true, true},
      {"a.b_c-d", true, true},
      {std::string(63, 'a'), true, true},
      {std::string(64, 'a'), false, true},
      {std::string(100, 'a'), false, true},
      {std::string(101, 'a'), false, false},
      {"", false, false},
      {".hidden", false, false},
      {"a b", false, false},
      {"a/b", false, false},
      {"caf\xC3\xA9", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(project_name_ok(c.name, 63), c.owner) << c.name;
    EXPECT_EQ(project_name_ok(c.name, 100), c.repo) << c.name;
  }
}

TEST(CourseProjects, PathVersionAndRoomRules) {
  // A segment is refused when it is exactly . or .., so a/.b/c..d passes while a/../b fails below.
  // Spaces and bytes outside ASCII are allowed here, unlike in names, up to 300 bytes.
  for (std::string p : std::vector<std::string>{"a", "sketchbook/easel.jpg", "a/.b/c..d", "caf\xC3\xA9 page.png",
                                                std::string(300, 'a')})
    EXPECT_TRUE(project_path_ok(p)) << p;
  for (std::string p :
       std::vector<std::string>{"", "/a", "a/", "a//b", "./a", "a/../b", "a/.", "a\\b", std::string(301, 'a')})
    EXPECT_FALSE(project_path_ok(p)) << p;
  for (std::string v : std::vector<std::string>{"abcdef1", "0123456789abcdef", std::string(64, 'f')})
    EXPECT_TRUE(project_version_ok(v)) << v;
  // A version is 7 to 64 lowercase hex digits, so six digits fail, and so does the g in abcdefg.
  for (std::string v : std::vector<std::string>{"ABCDEF1", "abcdef", std::string(65, 'a'), "abcdefg"})
    EXPECT_FALSE(project_version_ok(v)) << v;
  for (std::string r : std::vector<std::string>{"abc", "design-101", std::string(80, 'a')})
    EXPECT_TRUE(project_room_ok(r)) << r;
  for (std::string r : std::vector<std::string>{"", "My-Room", "my_room", std::string(81, 'a')})
    EXPECT_FALSE(project_room_ok(r)) << r;
}

TEST(CourseProjects, KelmProjectRoutes) {
  using O = std::optional<std::string>;
  using P = std::optional<std::uint32_t>;
  struct Case {
    std::string owner, repo, what;
    O path, sha;
    P page;
    Route want;
  };
  // The page is clamped to the range 1 to 50, so 0 becomes 1 and 51 becomes 50. Query values are
  // form encoded: a space turns into + and a slash into %2F, while *-._ stay as they are. For info
  // the route ends at the repo, plus ref when a version is given.
  const std::vector<Case> cases = {
      {"o", "r", "info", {}, {}, {}, "/v1/projects/o/r"},
      {"o", "r", "history", {}, {}, 3, "/v1/projects/o/r/history?page=3"},
      {"o", "r", "history", {}, {}, 0, "/v1/projects/o/r/history?page=1"},
      {"o", "r", "history", {}, {}, 51, "/v1/projects/o/r/history?page=50"},
      {"o", "r", "file", "sketchbook/easel page.png", "abcdef1", 2,
       "/v1/projects/o/r/file?path=sketchbook%2Feasel+page.png&ref=abcdef1&page=2"},
      {"o", "r", "versions", "caf\xC3\xA9*-._~!", {}, {}, "/v1/projects/o/r/versions?path=caf%C3%A9*-._%7E%21"},
      {"o", "r", "info", {}, "abcdef1", {}, "/v1/projects/o/r?ref=abcdef1"},
      {"o", "r", "Info", {}, {}, {}, refused(kNotAProject)},
      {"o", "r", "", {}, {}, {}, refused(kNotAProject)},
      {".o", "r", "info", {}, {}, {}, refused(kNotAProject)},
      {"o", std::string(101, 'r'), "info", {}, {}, {}, refused(kNotAProject)},
      {"o", "r", "file", "a//b", {}, {}, refused(kNotAFileInTheProject)},
      {"o", "r", "file", "a/b", "ABCDEF1", {}, refused(kNotAVersion)},
      {"o", "r", "file", "a//b", "ABCDEF1", {}, refused(kNotAFileInTheProject)},  // the path is checked first
  };
  for (const auto& c : cases)
    EXPECT_EQ(kelm_project_route(c.owner, c.repo, c.what, c.path, c.sha, c.page), c.want) << c.owner << "/" << c.what;
}

TEST(CourseProjects, CourseRoomRoutes) {
  EXPECT_EQ(project_file_route("design-101", "sketchbook/easel page.png", "abcdef1"),
            Route("/v1/courses/design-101/file?path=sketchbook%2Feasel+page.png&ref=abcdef1"));
  EXPECT_EQ(project_versions_route("design-101", "sketchbook/easel.jpg"),
            Route("/v1/courses/design-101/versions?path=sketchbook%2Feasel.jpg"));
  EXPECT_EQ(project_pictures_route("design-101"), Route("/v1/courses/design-101/pictures"));
  // The routes for one picture give the same refusal whether the room, the version or the path is
  // at fault.
  EXPECT_EQ(project_file_route("My-Room", "a", "abcdef1"), refused(kNotAPicture));
  EXPECT_EQ(project_file_route("abc", "a", "ABCDEF1"), refused(kNotAPicture));
  EXPECT_EQ(project_file_route("abc", "/a", "abcdef1"), refused(kNotAPicture));
  EXPECT_EQ(project_versions_route("my_room", "a"), refused(kNotAPicture));
  EXPECT_EQ(project_pictures_route("my_room"), refused(kNotACourse));
}

TEST(CourseProjects, CodeReaderAddressAndAnswer) {
  Environment env;
  EXPECT_EQ(code_reader_health_url(env), std::nullopt);
  auto add = [&](const char* id, const char* home) {
    env.tools.emplace_back();
    env.tools.back().id = id;
    env.tools.back().home = home;
  };
  add("kelmhubs", "https://x.example.in");
  EXPECT_EQ(code_reader_health_url(env), std::nullopt);
  add("kelmhub", "https://code.example.in/hub///");
  add("kelmhub", "https://second.example.in");
  // The first tool whose id is exactly kelmhub wins, so the order of the add calls matters. The
  // trailing slashes of its home are dropped before the health path is added.
  EXPECT_EQ(code_reader_health_url(env), "https://code.example.in/hub/-/reader/health");

  struct Case {
    long status;
    std::string body;
    bool ok;
  };
  // A good answer needs a 2xx status and a body that is wholly one JSON object whose ok is the
  // boolean true. Surrounding spaces are accepted, but the stray x after the object is not.
  const std::vector<Case> cases = {
      {200, R"({"ok":true})", true},
      {299, R"( {"ok":true,"v":1} )", true},
      {200, R"({"ok":"true"})", false},
      {200, R"({"ok":1})", false},
      {200, "{}", false},
      {200, "[true]", false},
      {204, "", false},
      {500, R"({"ok":true})", false},
      {302, R"({"ok":true})", false},
      {200, R"({"ok":true} x)", false},
      {200, R"({"ok":false})", false},
  };
  for (const auto& c : cases) EXPECT_EQ(code_reader_answer_ok(c.status, c.body), c.ok) << c.status << " " << c.body;
}

TEST(CourseProjects, CommandsRefuseBeforeAnyRequest) {
  // The registry behind states() is shared, so it is emptied before use and again at the end. The
  // keychain is new and never filled here, which the signed-out row relies on.
  states().clear();
  states().manage(std::make_shared<Studio>());
  states().manage(std::make_shared<Auth>(std::make_shared<MemoryKeychain>()));
  Commands table;
  register_course_projects_commands(table);
  struct Case {
    std::string cmd;
    Json args;
    std::string error;
  };
  // Nobody is signed in for any row, so a row that gets its own refusal text shows that the
  // arguments are checked before the sign-in.
  const std::vector<Case> cases = {
      {"kelm_project", {{"owner", "o"}, {"repo", "r"}, {"what", "Info"}}, "not a project"},
      {"kelm_project", {{"owner", "o"}, {"repo", "r"}, {"what", "file"}, {"path", "a/"}}, "not a file in the project"},
      {"kelm_project", {{"owner", "o"}, {"repo", "r"}, {"what", "file"}, {"sha", "abc"}}, "not a version"},
      {"project_file", {{"room", "abc"}, {"path", "a"}, {"sha", "ABCDEF1"}}, "not a picture in the project"},
      {"project_versions", {{"room", "My-Room"}, {"path", "a"}}, "not a picture in the project"},
      {"project_pictures", {{"room", "my_room"}}, "not a course"},
      // Checked and well formed, but nobody is signed in: the API client's text.
      {"project_pictures", {{"room", "abc"}}, "signed-out"},
  };
  for (const auto& c : cases) EXPECT_EQ(call_command(table, c.cmd, c.args), Answer(std::unexpected(c.error))) << c.cmd;
  // A page of -1 or 1.5 fails while the arguments are decoded, whereas 0 is a valid number that
  // the route builder clamps. The last object lacks repo.
  for (Json bad : {Json{{"owner", "o"}, {"repo", "r"}, {"what", "history"}, {"page", -1}},
                   Json{{"owner", "o"}, {"repo", "r"}, {"what", "history"}, {"page", 1.5}},
                   Json{{"owner", "o"}, {"what", "info"}}}) {
    auto a = call_command(table, "kelm_project", bad);
    ASSERT_FALSE(a);
    EXPECT_TRUE(a.error().starts_with("invalid args")) << a.error();
  }
  states().clear();
}

}  // namespace

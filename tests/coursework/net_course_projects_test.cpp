// The project reads and the code reader check against the course-server double on real host names, signed in
// through the double's sign-in service.
#include <gtest/gtest.h>

#include <future>

#include "core/studio.h"
#include "coursework/course_projects.h"
#include "servers/server_list.h"
#include "signin/signin.h"
#include "support/call_command.h"
#include "support/course_server.h"
#include "support/memory_keychain.h"
#include "support/project_service.h"
#include "support/signin_service.h"

using namespace kelm;
using namespace std::chrono_literals;

namespace KELM_FILE_LOCAL {

// Stays null when the course-server double cannot run, and SetUp takes that as the sign to skip.
// The two pointers below point into this object and must be cleared together with it.
ProjectDouble* double_ = nullptr;
CourseServer* server = nullptr;
SignInService* signin = nullptr;

constexpr const char* kHubHost = "box.kelmtest.ac.in";

class NetCourseProjects : public ::testing::Test {
 protected:
  // The double is started once for the whole suite. Tests share it, so SetUp clears its answers
  // and sign-ins before each one.
  static void SetUpTestSuite() {
    if (!CourseServer::available()) return;
    double_ = new ProjectDouble();
    server = &double_->server;
    signin = &double_->signin;
  }
  static void TearDownTestSuite() {
    delete double_;
    double_ = nullptr;
    server = nullptr;
    signin = nullptr;
  }
  void SetUp() override {
    if (!double_) GTEST_SKIP() << "needs tests/netns-run.sh";
    server->clear();
    signin->reset();
    env = double_environment("box-0123456789ab");
    // The keychain is new for each test, so a refresh token is put under the key of this
    // environment to let the reads sign in.
    keychain->items["refresh-" + env.id] = signin->issue_refresh("ana");
    env.tools.emplace_back();
    env.tools.back().id = "kelmhub";
    // The doubled slash at the end is deliberate: the tests expect "/hub/-/reader/health", so
    // trailing slashes must be trimmed before the path is joined.
    env.tools.back().home = std::string("https://") + kHubHost + "/hub//";
  }
  // Takes the route as a Result, so a refused argument can be passed straight on and come back as
  // the error. The lambda holds its own copies of the environment and route and a share of the
  // Auth, which also lets several threads call this at once.
  Result<Json> get(Result<std::string> route) {
    auto a = auth;
    auto e = env;
    return rt::block_on<Result<Json>>([=] { return project_get(*a, e, route); });
  }
  // No Auth is handed over here, unlike in get(): the health check works from the environment
  // alone.
  bool ready() {
    auto e = env;
    return rt::block_on<bool>([=] { return code_reader_ready(e); });
  }

  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  std::shared_ptr<Auth> auth = std::make_shared<Auth>(keychain);
  Environment env;
};

TEST_F(NetCourseProjects, ReadsReachTheServerAsAsked) {
  using Q = std::map<std::string, std::string>;
  struct Case {
    Result<std::string> route;
    std::string path;
    Q query;
  };
  // The page number is held between 1 and 50, so 99 is sent as 50 and 0 as 1, while the info route
  // sends no page. Spaces, "&", "+" and the accented letter must come back unchanged from the
  // query.
  const std::vector<Case> cases = {
      {kelm_project_route("o", "r", "info", {}, {}, {}), "/v1/projects/o/r", {}},
      {kelm_project_route("o", "r", "history", {}, {}, 99), "/v1/projects/o/r/history", {{"page", "50"}}},
      {kelm_project_route("o.k", "r_1", "file", "sketchbook/easel page.png", "abcdef1", 0),
       "/v1/projects/o.k/r_1/file",
       {{"path", "sketchbook/easel page.png"}, {"ref", "abcdef1"}, {"page", "1"}}},
      {project_file_route("design-101", "caf\xC3\xA9 & co/a+b.jpg", "0123abc"),
       "/v1/courses/design-101/file",
       {{"path", "caf\xC3\xA9 & co/a+b.jpg"}, {"ref", "0123abc"}}},
      {project_versions_route("design-101", "sketchbook/easel.jpg"),
       "/v1/courses/design-101/versions",
       {{"path", "sketchbook/easel.jpg"}}},
      {project_pictures_route("design-101"), "/v1/courses/design-101/pictures", {}},
  };
  for (const auto& c : cases) {
    auto r = get(c.route);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["method"], "GET");
    // The double's reply carries the method, path and query it saw. Its path leaves out the
    // "/kelm-api" prefix that the canned answers further down have to spell out.
    EXPECT_EQ((*r)["path"], c.path);
    EXPECT_EQ((*r)["query"], Json(c.query)) << c.path;
  }
}

TEST_F(NetCourseProjects, FailuresAreTheClientsText) {
  // When the body has an "error" text, that text is shown with the status after it. The 500 below
  // has none, so "no answer" stands in.
  CourseServer::Answer missing;
  missing.status = 404;
  missing.body = R"({"error":"no such project"})";
  server->answer(SignInService::kApiHost, "/kelm-api/v1/projects/o/gone", missing);
  CourseServer::Answer broken;
  broken.status = 500;
  broken.body = "{}";
  server->answer(SignInService::kApiHost, "/kelm-api/v1/courses/abc/pictures", broken);
  EXPECT_EQ(get(kelm_project_route("o", "gone", "info", {}, {}, {})),
            (Result<Json>(std::unexpected("no such project (404)"))));
  EXPECT_EQ(get(project_pictures_route("abc")), (Result<Json>(std::unexpected("no answer (500)"))));
  // A refused argument sends nothing.
  EXPECT_EQ(get(project_pictures_route("my_room")), (Result<Json>(std::unexpected("not a course"))));
  // The underscore is what sets this id apart from the accepted ones: "r_1" passes as a project
  // name, "my_room" does not pass as a course.
  EXPECT_EQ(server->hits(SignInService::kApiHost, "/kelm-api/v1/courses/my_room/pictures"), 0);
}

TEST_F(NetCourseProjects, ManyReadsAtOnce) {
  std::vector<std::future<Result<Json>>> all;
  for (int i = 0; i < 16; ++i)
    all.push_back(std::async(std::launch::async, [this, i] {
      // Every request asks for a different path, so an answer handed to the wrong caller would
      // show up as a wrong number below.
      return get(project_versions_route("abc", "pictures/p" + std::to_string(i) + ".jpg"));
    }));
  for (int i = 0; i < 16; ++i) {
    auto r = all[i].get();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ((*r)["query"]["path"], "pictures/p" + std::to_string(i) + ".jpg");
  }
}

TEST_F(NetCourseProjects, CodeReaderAnswersStrictlyWithoutCredentials) {
  const std::string health = "/hub/-/reader/health";
  struct Case {
    int status;
    std::string body;
    bool ready;
  };
  // Ready means status 200 and an object whose "ok" is the boolean true. The string "true", the
  // number 1, a list, an empty body or a good body under status 500 all count as not ready.
  const std::vector<Case> cases = {
      {200, R"({"ok":true})", true},  {200, R"({"ok":"true"})", false},
      {200, R"({"ok":1})", false},    {200, "{}", false},
      {200, "[true]", false},         {204, "", false},
      {500, R"({"ok":true})", false}, {404, "not here", false},
  };
  for (const auto& c : cases) {
    CourseServer::Answer a;
    a.status = c.status;
    a.body = c.body;
    server->answer(kHubHost, health, a);
    EXPECT_EQ(ready(), c.ready) << c.status << " " << c.body;
  }
  // Looks at the headers of the last request, the one from the 404 case.
  for (const auto& [name, value] : server->last_headers(kHubHost, health)) {
    EXPECT_NE(name, "authorization");
    EXPECT_NE(name, "x-kelm-view-as");
    EXPECT_NE(name, "cookie");
  }
}

TEST_F(NetCourseProjects, ASlowCodeReaderIsNotReadyWithinItsLimit) {
  CourseServer::Answer slow;
  slow.body = R"({"ok":true})";
  // Longer than both bounds below, so a result inside them can come only from the reader's own
  // time limit and not from the answer arriving. The body would count as ready if it were waited
  // for.
  slow.delay = 6s;
  server->answer(kHubHost, "/hub/-/reader/health", slow);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ready());
  auto took = std::chrono::steady_clock::now() - start;
  // The limit lies near four seconds; the lower bound leaves a little room for timer differences.
  EXPECT_GE(took, 3900ms);
  EXPECT_LT(took, 5s);
}

TEST_F(NetCourseProjects, NoKelmhubMeansNoRequest) {
  env.tools.clear();
  EXPECT_FALSE(ready());
  EXPECT_EQ(server->hits(kHubHost, "/hub/-/reader/health"), 0);
}

TEST_F(NetCourseProjects, TheCommandAsksTheBuiltInEnvironmentsKelmhub) {
  // The command finds its Studio in the process-wide states, so they are emptied first and again
  // at the end to keep this Studio from reaching other tests.
  states().clear();
  states().manage(std::make_shared<Studio>());
  Commands table;
  register_course_projects_commands(table);
  CourseServer::Answer ok;
  ok.body = R"({"ok":true})";
  // The fixture's environment plays no part here. The command is given no arguments and must ask
  // this host, with no "/hub" in front of the path.
  server->answer("code.kelmhub.in", "/-/reader/health", ok);
  EXPECT_EQ(call_command(table, "code_reader_ready", Json::object()), Answer(true));
  EXPECT_EQ(server->hits("code.kelmhub.in", "/-/reader/health"), 1);
  states().clear();
}

}  // namespace

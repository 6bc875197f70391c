// The Library listing through the real API client against the course-server double on real host names: the entry
// and its cache, a Library error passed on unchanged, and the cached entry when the server fails.
#include <gtest/gtest.h>

#include "library/library_state.h"
#include "support/app_home.h"
#include "support/library_packages.h"
#include "support/memory_keychain.h"
#include "support/project_service.h"
#include "support/signin_service.h"

using namespace kelm;
using namespace kelm::testing;

namespace KELM_FILE_LOCAL {

class NetLibrary : public ::testing::Test {
 protected:
  // The skip returns from SetUp at once, so the pointers stay null and the test body does not run.
  // Otherwise the server comes first because both the sign-in service and the Library routes are
  // built on it, and the refresh token is stored under the environment's id.
  void SetUp() override {
    if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
    server = std::make_unique<CourseServer>();
    signin = std::make_unique<SignInService>(*server);
    routes = std::make_shared<LibraryRoutes>();
    serve_library(*server, SignInService::kApiHost, routes);
    env = double_environment("box-0123456789ab");
    keychain->items["refresh-" + env.id] = signin->issue_refresh("ana");
  }
  // The local copies let the lambda capture the environment and the Auth pointer by value instead
  // of through the fixture.
  Result<ListingAnswer> listing(const std::string& id) {
    auto a = auth;
    auto e = env;
    return rt::block_on<Result<ListingAnswer>>([=] { return fetch_library_listing(e, *a, id); });
  }

  AppHome home;
  std::unique_ptr<CourseServer> server;
  // Declared after the server it refers to, so it is destroyed before it.
  std::unique_ptr<SignInService> signin;
  std::shared_ptr<LibraryRoutes> routes;
  std::shared_ptr<MemoryKeychain> keychain = std::make_shared<MemoryKeychain>();
  std::shared_ptr<Auth> auth = std::make_shared<Auth>(keychain);
  Environment env;
};

TEST_F(NetLibrary, ListingCacheAndServerErrors) {
  Json pkg{{"version", "1.0.0"}, {"url", "https://lessons.kelmtest.ac.in/p"}, {"sha256", "ab"}, {"signature", "c2ln"}};
  // The double shares this routes object, so a change here shapes its next answer.
  routes->items = {Json{{"id", "kit"}, {"package", pkg}}};
  auto listed = listing("kit");
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(std::get<PkgRef>(*listed).url, "https://lessons.kelmtest.ac.in/p");
  EXPECT_TRUE(std::holds_alternative<NotListed>(*listing("other")));

  routes->listing_status = 503;
  routes->listing_error = Json{{"code", "lib-busy"}, {"error", "the Library is busy"}};
  // An error with a code is passed on as code, text and status, even though "kit" is cached by
  // now.
  EXPECT_EQ(listing("kit").error(), "[lib-busy] the Library is busy (503)");

  // Without a code the same 503 counts as a failed server: "kit" comes from its cache, while
  // "other" was never cached and gives kLibOffline.
  routes->listing_error = Json{{"error", "down"}};
  auto cached = listing("kit");
  ASSERT_TRUE(cached) << cached.error();
  EXPECT_EQ(std::get<PkgRef>(*cached).version, "1.0.0");
  EXPECT_EQ(listing("other").error(), kLibOffline);
}

}  // namespace

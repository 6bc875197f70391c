// Signing out everywhere in the real studio on a shared computer: the refresh token leaves the real keyring after
// the double's sign-in service saw its revocation, the cookies of the shell's store and of the tool views' store
// are gone, the local stores are removed while a linked store's target is untouched, and no clear is left pending.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "servers/server_list.h"
#include "signin/signin.h"
#include "stores/local_stores.h"
#include "support/box_studio.gtk.h"
#include "support/course_server.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// The cookies are looked up by this address, so its host must match the domain given in
// add_cookie. With a mismatch every count would be 0, and the final checks would prove nothing.
constexpr const char* kSite = "https://lessons.kelmtest.ac.in/";

std::string invoke_js(const std::string& cmd, const std::string& args) {
  return kelm::testing::invoke_script(cmd, args);
}

void add_cookie(StudioRun& run, WebKitWebsiteDataManager* dm, const char* name) {
  // The callback writes to this local through a pointer, so the function has to run the main loop
  // until the answer comes. The cookie lasts 3600 seconds and cannot expire during the test.
  bool done = false;
  SoupCookie* cookie = soup_cookie_new(name, "someone", "lessons.kelmtest.ac.in", "/", 3600);
  webkit_cookie_manager_add_cookie(
      webkit_website_data_manager_get_cookie_manager(dm), cookie, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer d) {
        webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(src), res, nullptr);
        *static_cast<bool*>(d) = true;
      },
      &done);
  soup_cookie_free(cookie);
  ASSERT_TRUE(run.pump_until([&] { return done; }));
}

int cookie_count(StudioRun& run, WebKitWebsiteDataManager* dm) {
  struct Got {
    bool done = false;
    // Minus one stands for no answer. If the wait times out, the count equals neither the 1
    // expected before the sign-out nor the 0 expected after it.
    int n = -1;
  } got;
  webkit_cookie_manager_get_cookies(
      webkit_website_data_manager_get_cookie_manager(dm), kSite, nullptr,
      [](GObject* src, GAsyncResult* res, gpointer d) {
        auto* g = static_cast<Got*>(d);
        GList* list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(src), res, nullptr);
        g->n = static_cast<int>(g_list_length(list));
        // The caller owns both the list and its cookies, so both are freed once the length is
        // taken.
        g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
        g->done = true;
      },
      &got);
  run.pump_until([&] { return got.done; });
  return got.n;
}

TEST(GuiSignOut, EverywhereOnASharedComputer) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  CourseServer server;
  SignInService service(server);
  setenv("KELM_SERVERS", "on", 1);  // read when the studio starts
  StudioRun run;
  // Locals are destroyed in reverse order, so being declared after the studio makes this one act
  // before the studio is taken down.
  StopServerFirst stop_first(server);
  ASSERT_TRUE(run.wait_loaded("shell"));
  auto box = kelm::testing::signed_in_box(run, server, service, "sam");
  ASSERT_FALSE(box.id.empty());
  auto sh = run.run_js("shell", invoke_js("set_shared", "{\"on\": true}"));
  ASSERT_EQ((*sh)["ok"], true) << sh->dump();
  auto keyring = secret_service_keychain(keychain_service());
  // Proof that the token was there, without which its absence at the end would mean nothing.
  ASSERT_TRUE(keyring->read("refresh-" + box.id).value());

  // Cookies in the shell's store and in the store the tool views share.
  WebKitWebsiteDataManager* shell_store = webkit_web_view_get_website_data_manager(run.shell().view("shell"));
  std::string tool = "tool-" + box.id + "-notes";
  ChildViewSpec spec;
  spec.label = tool;
  spec.url = "about:blank";
  ASSERT_TRUE(run.shell().create_child_view(spec));
  ASSERT_TRUE(run.pump_until([&] { return run.shell().view(tool) != nullptr; }));
  // Signing out closes the tool view, yet its store is counted afterwards. The shared reference
  // keeps the store alive past the view.
  auto tool_store =
      GRef<WebKitWebsiteDataManager>::share(webkit_web_view_get_website_data_manager(run.shell().view(tool)));
  // If the two views had one store, each count below would see both cookies.
  ASSERT_NE(tool_store.get(), shell_store);
  add_cookie(run, shell_store, "shell_session");
  add_cookie(run, tool_store.get(), "tool_session");
  ASSERT_EQ(cookie_count(run, shell_store), 1);
  ASSERT_EQ(cookie_count(run, tool_store.get()), 1);

  // Local stores, one of them a link to a folder outside the app's.
  fs::path data = run.home() / ".local/share" / "org.kelmhub.studio";
  fs::path outside = run.home() / "elsewhere";
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "not the studio's";
  // All four get a file for this box, but they fare differently: the first three folders must
  // vanish whole, while the easels folder keeps its file.
  for (auto name : {"outbox", "moments", "qovi", "easels"}) {
    fs::create_directories(data / name / box.id);
    std::ofstream(data / name / box.id / "r.json") << "{}";
  }
  fs::create_directory_symlink(outside, data / "caught");

  auto out = run.run_js("shell", invoke_js("sign_out_everywhere", "{}"), std::chrono::seconds(40));
  ASSERT_TRUE(out);
  ASSERT_EQ((*out)["ok"], true) << out->dump();

  auto kept = keyring->read("refresh-" + box.id);
  // The result has two layers. The outer one says the keyring answered, the inner one whether it
  // holds a token; a keyring error must not pass for a removed token.
  ASSERT_TRUE(kept) << kept.error();
  EXPECT_FALSE(*kept);
  auto revoked = service.revoked();
  EXPECT_NE(std::find(revoked.begin(), revoked.end(), box.refresh), revoked.end());
  EXPECT_EQ(cookie_count(run, shell_store), 0);
  EXPECT_EQ(cookie_count(run, tool_store.get()), 0);
  EXPECT_EQ(run.shell().view(tool), nullptr);
  // symlink_status looks at the link itself. Following it would report a link left behind with no
  // target as gone.
  for (auto name : {"outbox", "moments", "qovi", "caught"}) EXPECT_FALSE(fs::exists(fs::symlink_status(data / name)));
  EXPECT_TRUE(fs::exists(data / "easels" / box.id / "r.json"));
  EXPECT_EQ(slurp(outside / "keep.txt"), "not the studio's");
  // This marker file stands for a clear still to be done, so a finished sign-out leaves none.
  EXPECT_FALSE(fs::exists(data / std::string(kWebsiteClearMarker)));
}

}  // namespace

// The whole sign-in in the real studio: the sign-in view opens on the double's authorize page, its form is sent,
// the view's guard catches the loopback redirect, the code is exchanged, "auth-changed" reports success, the
// refresh token is in the keyring, and a gateway call reaches the double with the bearer token.
#include <gtest/gtest.h>

#include <cstdlib>

#include "signin/signin.h"
#include "servers/server_list.h"
#include "support/course_server.h"
#include "support/signin_service.h"
#include "support/signing.h"
#include "support/studio.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

std::string invoke_js(const std::string& cmd, const std::string& args) { return kelm::testing::invoke_script(cmd, args); }

TEST(GuiSignIn, SignInThenGateway) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  setenv("KELM_SERVERS", "on", 1);
  CourseServer server;
  SignInService service(server);
  // The descriptor carries the public half of this key and is signed with the same key, so the two
  // have to come from one object.
  SigningKey key;
  CourseServer::Answer desc;
  desc.body = envelope_for(sample_descriptor("kelmtest.ac.in", key.public_key()), key);
  server.answer("lessons.kelmtest.ac.in", "/.well-known/kelm-box.json", desc);

  StudioRun run;
  StopServerFirst stop_first(server);
  ASSERT_TRUE(run.wait_loaded("shell"));
  auto looked = rt::block_on<std::expected<OrderedJson, std::string>>(
      [] { return look_server("https://lessons.kelmtest.ac.in"); });
  ASSERT_TRUE(looked) << looked.error();
  // The id is made from the bare domain in the descriptor, not from the lessons host that was
  // looked up.
  auto id = add_server(server_id_for_domain("kelmtest.ac.in"));
  ASSERT_TRUE(id) << id.error();

  auto sw = run.run_js("shell", invoke_js("set_environment", "{\"id\": \"" + *id + "\"}"));
  ASSERT_TRUE(sw) << sw.error();
  ASSERT_EQ((*sw)["ok"], true) << sw->dump();

  // The listener is in place before sign_in is called, so the event cannot be missed. It keeps the
  // payload on window because each script runs separately, and null means nothing has been heard
  // yet.
  ASSERT_TRUE(run.run_js("shell", R"JS(
    window.__auth = null;
    document.addEventListener('kelm:event', (e) => { const d = JSON.parse(e.detail);
      if (d.event === 'auth-changed') window.__auth = d.payload; });
    return true;)JS"));
  auto before = run.run_js("shell", invoke_js("auth_state", "{}"));
  EXPECT_EQ((*before)["value"], false);

  auto started = run.run_js("shell", invoke_js("sign_in", "{}"));
  ASSERT_TRUE(started);
  ASSERT_EQ((*started)["ok"], true) << started->dump();
  std::string label = "tool-" + *id + "-signin";
  // sign_in answers before the view has to exist, so the label is awaited among the studio's
  // views.
  ASSERT_TRUE(run.pump_until([&] {
    auto labels = run.shell().view_labels();
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  }));
  ASSERT_TRUE(run.wait_loaded(label));
  // An error while the page is still changing counts as not ready, and the wait goes on.
  ASSERT_TRUE(run.pump_until([&] {
    auto r = run.run_js(label, "return !!document.getElementById('go');");
    return r && *r == true;
  }));
  ASSERT_TRUE(run.run_js(label, "document.getElementById('go').click(); return true;"));

  Json payload;
  // A failed script or a null is no result yet. The counts in the failure message show how far
  // things got: authorize hits with no code grant mean it stopped between the form and the
  // exchange.
  ASSERT_TRUE(run.pump_until([&] {
    auto r = run.run_js("shell", "return window.__auth;");
    if (!r || r->is_null()) return false;
    payload = *r;
    return true;
  }, std::chrono::seconds(30))) << "code grants " << service.code_grants() << ", authorize hits "
                                  << server.hits(SignInService::kSignHost, "/application/o/authorize/") << ", view at "
                                  << run.shell().view_url(label).value_or("(none)");
  // The whole object is compared, so an additional key would fail too.
  EXPECT_EQ(payload, (Json{{"signedIn", true}, {"error", nullptr}, {"silent", false}}));
  EXPECT_EQ(service.code_grants(), 1);
  // Gives the view time to close. The result is not checked, so a view that stays does not fail
  // the test here.
  run.pump_until([&] {
    auto labels = run.shell().view_labels();
    return std::find(labels.begin(), labels.end(), label) == labels.end();
  });

  auto after = run.run_js("shell", invoke_js("auth_state", "{}"));
  EXPECT_EQ((*after)["value"], true);
  // Read from the real keyring under the name made of "refresh-" and the server's id. The outer
  // check is for a keyring error, the inner one for a missing entry.
  auto kept = secret_service_keychain(keychain_service())->read("refresh-" + *id);
  ASSERT_TRUE(kept) << kept.error();
  ASSERT_TRUE(*kept);
  EXPECT_TRUE((*kept)->starts_with("rt-"));

  auto got = run.run_js("shell", invoke_js("gateway", "{\"path\": \"/v1/me\"}"));
  ASSERT_TRUE(got);
  ASSERT_EQ((*got)["ok"], true) << got->dump();
  // The gateway puts /kelm-api in front of the path it is given: /v1/me arrives as
  // /kelm-api/v1/me.
  EXPECT_EQ((*got)["value"]["path"], "/kelm-api/v1/me");
  ASSERT_TRUE(service.last_bearer());
  // Reading the user out of the token shows that the call carried sam's own, not merely that some
  // token was sent.
  EXPECT_EQ(user_from_token(*service.last_bearer()).value(), "sam");
}

}  // namespace

// Sealed systems in the real studio against the HTTPS double: a system keeps its cookies in a store of its own
// across closing and reopening, shared with its panel window, and a shared computer keeps nothing; the shell page
// hears where the system's main frame is once per address, never for a frame inside the page.
#include <gtest/gtest.h>

#include "support/box_studio.gtk.h"
#include "support/course_server.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"

using namespace kelm;
using kelm::testing::StudioRun;

namespace KELM_FILE_LOCAL {

std::string invoke_js(const std::string& cmd, const std::string& args) {
  return kelm::testing::invoke_script(cmd, args);
}

// The body is moved into the answer, and the explicit text/html type has the web view parse it as
// a document, so its script runs and its frame loads.
CourseServer::Answer page(std::string html) {
  CourseServer::Answer a;
  a.body = std::move(html);
  a.content_type = "text/html";
  return a;
}

// Both addresses share one host, so a cookie set at /set with path=/ is visible at /read. The
// /read page sets nothing itself: a cookie seen there came out of the store.
constexpr const char* kSet = "https://elsewhere.kelmtest.ac.in/set";
constexpr const char* kRead = "https://elsewhere.kelmtest.ac.in/read";

TEST(GuiSealed, CookieKeptPerSystemAndGoneOnASharedComputer) {
  if (!CourseServer::available()) GTEST_SKIP() << "needs tests/netns-run.sh";
  CourseServer server;
  SignInService service(server);
  // max-age=3600 makes this a persistent cookie rather than a session one, so it can outlive the
  // view that set it.
  server.answer("elsewhere.kelmtest.ac.in", "/set",
                page("<script>document.cookie = 'sid=kept; max-age=3600; path=/; secure'</script><p>set</p>"
                     "<iframe src=\"/frame\"></iframe>"));
  server.answer("elsewhere.kelmtest.ac.in", "/frame", page("<p id=\"inner\">inner</p>"));
  server.answer("elsewhere.kelmtest.ac.in", "/read", page("<p>read</p>"));
  setenv("KELM_SERVERS", "on", 1);
  StudioRun run;
  // Declared after the studio, so it is destroyed before it.
  StopServerFirst stop_first(server);
  ASSERT_TRUE(run.wait_loaded("shell"));
  auto box = kelm::testing::signed_in_box(run, server, service, "sam");
  ASSERT_FALSE(box.id.empty());
  std::string label = "sealed-" + box.id + "-lab";
  // A script that fails becomes an object with only "error", so a check on "ok" fails instead of
  // reading an empty result.
  auto call = [&](const std::string& cmd, const std::string& args) {
    auto r = run.run_js("shell", invoke_js(cmd, args), std::chrono::seconds(30));
    return r ? *r : Json{{"error", r.error()}};
  };
  auto open = [&](const char* url) {
    auto r = call("sealed_open", std::string("{id: 'lab', url: '") + url + "'}");
    EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_TRUE(run.wait_loaded(label));
  };
  // A failed script returns its error text, which is never empty, so it can't pass for an empty
  // cookie.
  auto cookie = [&](const std::string& view) {
    auto r = run.run_js(view, "return document.cookie;");
    return r ? r->get<std::string>() : r.error();
  };
  // Waiting until the view is gone keeps the next open from finding the old view under the same
  // label.
  auto close = [&] {
    EXPECT_EQ(call("sealed_close", "{id: 'lab'}")["ok"], true);
    EXPECT_TRUE(run.pump_until([&] { return run.shell().view(label) == nullptr; }));
  };

  auto off = call("sealed_open", "{id: 'lab', url: 'https://elsewhere.example.org/'}");
  EXPECT_EQ(off["error"], "off-domain: elsewhere.example.org is outside this server's domain kelmtest.ac.in");

  // The listener goes in before the first successful open, so that view's event is caught. The
  // list is never cleared: later checks see the whole history.
  ASSERT_TRUE(run.run_js("shell", "window.__heard = []; document.addEventListener('kelm:event', (e) => "
                                  "window.__heard.push(JSON.parse(e.detail))); return 1;"));
  auto heard_at = [&] {
    auto r = run.run_js("shell", "return window.__heard.filter((e) => e.event === 'sealed-at').map((e) => e.payload);");
    return r ? *r : Json::array();
  };
  open(kSet);
  EXPECT_EQ(cookie(label), "sid=kept");
  // The frame inside the page has loaded, and the page was heard of once.
  EXPECT_TRUE(run.pump_until([&] {
    // The frame has the page's own origin, so its document can be read. Waiting for it gives a
    // wrong event from the frame a chance to show in the count below.
    auto r = run.run_js(label, "const d = document.querySelector('iframe').contentDocument; "
                               "return !!(d && d.getElementById('inner'));");
    return r && *r == true;
  }));
  EXPECT_TRUE(run.pump_until([&] { return !heard_at().empty(); }));
  EXPECT_EQ(heard_at(), Json::array({Json::array({"lab", kSet})}));
  close();
  open(kRead);
  EXPECT_EQ(cookie(label), "sid=kept") << "the system's own store kept its sign-in";
  // One entry from /set plus one from /read makes two.
  EXPECT_TRUE(run.pump_until([&] { return heard_at().size() == 2; }));
  EXPECT_EQ(heard_at(), Json::array({Json::array({"lab", kSet}), Json::array({"lab", kRead})}));
  // A panel window of the same system and person shares the store.
  auto panel =
      call("panel_window_open",
           std::string("{key: 'sealed:lab', title: 'Lab', target: {t: 'sealed', id: 'lab', url: '") + kRead + "'}}");
  ASSERT_EQ(panel["ok"], true) << panel.dump();
  std::string panel_view = "sealed-own-" + box.id + "-lab";
  ASSERT_TRUE(run.wait_loaded(panel_view));
  // The lab view is still open here, so both views use the store at once.
  EXPECT_EQ(cookie(panel_view), "sid=kept");
  ASSERT_EQ(call("panel_window_close", "{key: 'sealed:lab'}")["ok"], true);
  close();

  // Switched while no lab view is open, and left on to the end of the test.
  ASSERT_EQ(call("set_shared", "{on: true}")["ok"], true);
  open(kSet);
  EXPECT_EQ(cookie(label), "sid=kept");
  close();
  open(kRead);
  // The same read gave "sid=kept" before sharing was on, so the cookie stored then is not visible
  // here either.
  EXPECT_EQ(cookie(label), "") << "a shared computer keeps nothing of the last view";
  close();
}

}  // namespace

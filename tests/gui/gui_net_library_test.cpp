// Library tools in the real studio window: packages made and signed at test time with the key this test build
// trusts, listed and served by the course-server double, opened from the shell page and shown from kelmtool://.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <random>

#include "library/library_state.h"
#include "library/tool_package.h"
#include "platform/ipc.h"
#include "support/box_studio.gtk.h"
#include "support/library_packages.h"

using namespace kelm;
using namespace kelm::testing;

namespace KELM_FILE_LOCAL {

// Drives one running studio through opening, refusing, questioning, isolating and trying out
// Library tools, and ends by timing them. A test builds a signed package, adds it to the routes
// that the server double answers from, and invokes a studio command from the shell page. It then
// looks at the tool's view, the folder on disk and the server's hit counts. The studio, the
// listing, the open views and the counts are shared by the whole suite, so what one test leaves is
// there for the next. Tests therefore check whether a tool is already open or listed, or compare a
// count with one taken earlier.
constexpr const char* kApiHost = "lessons.kelmtest.ac.in";

// The page calls the bridge as it loads. Text starting with "Grants" shows that the call went out
// and came back, which is what the tests poll for; a refused call leaves "error" and its code
// instead, so the poll runs out.
const std::string kPage = R"(<!doctype html><html><head><meta charset="utf-8"><script src="__kelm.js"></script></head>
<body style="font: 22px sans-serif; background: #f4efe6; color: #223; padding: 24px">
<h1 id="t">Kit: a Library tool</h1><p id="out">asking the Library...</p>
<script>
kelm.call('grants').then(
  (g) => { document.getElementById('out').textContent = 'Grants from the Library: ' + JSON.stringify(g); },
  (e) => { document.getElementById('out').textContent = 'error ' + e.code; });
</script></body></html>)";

// The entry in ref is worked out from bytes at one moment. A test that changes bytes later must
// make ref again, unless the mismatch is what it wants to list.
struct Listed {
  std::string id;
  std::string version = "1.0.0";
  std::string bytes;
  PkgRef ref;
};

// Builds a package that passes the studio's checks; the refusal tests start from one and spoil a
// single thing. The reference is filled in last because the signature is made over the finished
// bytes. The policy allows inline scripts since kPage carries its code inline.
Listed good(const std::string& id, const std::string& version = "1.0.0") {
  Listed l{id,
           version,
           package_of("default-src 'self'; script-src 'self' 'unsafe-inline'", {"ai"},
                      {{"index.html", kPage}, {"s.txt", "small"}}),
           {}};
  // This path has to match the key that list() files the bytes under: good("kit") gives
  // /packages/kit-1.0.0.kelmtool in both places.
  std::string url = std::string("https://") + kApiHost + "/packages/" + id + "-" + version + ".kelmtool";
  l.ref = listing_entry(version, url, l.bytes, sign_with_trusted_key(l.bytes, file_comment(id, version)));
  return l;
}

class Library : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    server = new CourseServer();
    service = new SignInService(*server);
    routes = std::make_shared<LibraryRoutes>();
    // Stands in for the Library's answer to a bridge call: one grant, with the request echoed
    // under "seen". The innermost braces make an object and the pair around them an array, so
    // tests read the grant as grants[0].
    routes->call = [](const Json& body) {
      CourseServer::Answer a;
      a.body = Json{{"grants", {{{"perm", "ai"}, {"course", "design-101"}}}}, {"seen", body}}.dump();
      return a;
    };
    serve_library(*server, kApiHost, routes);
    // Set before StudioRun is made, so the studio has it in its environment from the start.
    setenv("KELM_SERVERS", "on", 1);
    run = new StudioRun();
    ASSERT_TRUE(run->wait_loaded("shell"));
    env = signed_in_box(*run, *server, *service, "sam").id;
    ASSERT_FALSE(env.empty());
    // Collects the events the shell page receives from here on. The detail arrives as JSON text
    // and is parsed before it is kept.
    ASSERT_TRUE(run->run_js("shell",
                            "window.__heard = []; document.addEventListener('kelm:event', (e) => "
                            "window.__heard.push(JSON.parse(e.detail))); return 1;"));
  }
  // The studio stops (its requests finish or are cancelled) before the doubles it talks to go.
  static void TearDownTestSuite() { kelm::testing::stop_studio_then(run, service, server); }

  // Appends without looking for an earlier entry, so listing the same id twice leaves two items.
  // The file is served from bytes as they stand now, even when ref describes others.
  static void list(const Listed& l) {
    routes->items.push_back(Json{
        {"id", l.id},
        {"package",
         {{"version", l.ref.version}, {"url", l.ref.url}, {"sha256", l.ref.sha256}, {"signature", l.ref.signature}}}});
    routes->files["/packages/" + l.id + "-" + l.version + ".kelmtool"] = l.bytes;
  }

  // The args text is pasted into the script as a JavaScript object literal. A script that fails to
  // run comes back as an "error" member, so a check on "ok" fails and the dump shows the reason.
  static Json call(const std::string& cmd, const std::string& args) {
    auto r = run->run_js("shell", invoke_script(cmd, args), std::chrono::seconds(60));
    return r ? *r : Json{{"error", r.error()}};
  }
  // Returns all events of that name since setup, as nothing here empties the list. A failed script
  // counts as no events, which lets a poll go on.
  static Json heard(const std::string& event) {
    auto r = run->run_js("shell", "return window.__heard.filter((e) => e.event === '" + event + "');");
    return r ? *r : Json::array();
  }
  static bool has_view(const std::string& label) { return run->shell().view(label) != nullptr; }
  // A trial and an ordinary opening of one tool have separate views: "tool-", the box id, then
  // "-pkg-kit" or "-try-kit".
  static std::string label(const std::string& id, bool trial = false) {
    return "tool-" + env + (trial ? "-try-" : "-pkg-") + id;
  }

  static inline CourseServer* server = nullptr;
  static inline SignInService* service = nullptr;
  // Handed to serve_library at setup and added to afterwards by list(), so later tools are served
  // without setting up again.
  static inline std::shared_ptr<LibraryRoutes> routes;
  static inline StudioRun* run = nullptr;
  static inline std::string env;
};

TEST_F(Library, AGoodPackageOpensAndItsPageCallsTheBridge) {
  list(good("kit"));
  Json r = call("open_package", "{id: 'kit'}");
  ASSERT_EQ(r["ok"], true) << r.dump();
  ASSERT_TRUE(has_view(label("kit")));
  ASSERT_TRUE(run->wait_loaded(label("kit")));
  auto text = [&] { return run->run_js(label("kit"), "return document.getElementById('out').textContent;"); };
  // A loaded page may still be waiting for its bridge call, so the text is polled.
  ASSERT_TRUE(run->pump_until([&] {
    auto t = text();
    return t && t->get<std::string>().starts_with("Grants");
  }));
  // An exact count holds because this test comes first and no other tool page has called yet.
  // Later tests compare with a count taken beforehand.
  EXPECT_EQ(server->hits(kApiHost, "/kelm-api/v1/library/call"), 1);
  auto seen = run->run_js(label("kit"), "return [location.href, window.kelm.keeps, window.kelm.lang];");
  ASSERT_TRUE(seen) << seen.error();
  // rfind with position 0 tests for a prefix, so anything after index.html in the address is
  // accepted.
  EXPECT_EQ((*seen)[0].get<std::string>().rfind("kelmtool://localhost/kit/index.html", 0), 0u);
  EXPECT_EQ((*seen)[1], true);
  std::filesystem::create_directories(KELM_BINARY_DIR "/screens");
  EXPECT_TRUE(run->save_png(label("kit"), KELM_BINARY_DIR "/screens/library-tool.png"));
  // The package and the version run are kept for the next opening.
  auto dir = library_dir(env);
  ASSERT_TRUE(dir);
  EXPECT_TRUE(std::filesystem::exists(*dir / "kit-1.0.0.kelmtool"));
  EXPECT_EQ(read_versions_seen(env).at("kit"), "1.0.0");
}

TEST_F(Library, RefusedPackagesGiveTheirTextAndOpenNothing) {
  Listed wrong_hash = good("wronghash");
  // 64 hex digits have the shape of a SHA-256, so the value is refused for not matching and not
  // for its form.
  wrong_hash.ref.sha256 = std::string(64, 'a');
  list(wrong_hash);
  Listed other_file = good("otherfile");
  // The hash and the signed bytes agree here. The signed comment names kit 1.0.0, so the refusal
  // must come from comparing that name with the tool being opened.
  other_file.ref = listing_entry("1.0.0", other_file.ref.url, other_file.bytes,
                                 sign_with_trusted_key(other_file.bytes, file_comment("kit", "1.0.0")));
  list(other_file);
  Listed big = good("big");
  // One byte over the limit. The reference still describes the old bytes, so getting the size text
  // and not the hash text shows that size is checked first.
  big.bytes = std::string(kPackageLimit + 1, 'x');
  list(big);
  list(good("older", "1.0.0"));
  // Records 2.0.0 as already run, which makes the listed 1.0.0 a step back.
  record_version_run(env, "older", "2.0.0");
  struct Case {
    std::string id;
    std::string text;
  };
  for (const Case& c : {Case{"wronghash", "the package is not the one the Library lists"},
                        Case{"otherfile", "the signature is for another file"}, Case{"big", "the package is too large"},
                        Case{"older",
                             "[lib-older] the Library lists an older version of this tool than one this "
                             "computer has run"},
                        Case{"unlisted", "[lib-not-listed] the Library no longer lists this tool"},
                        Case{"Bad_id", "[lib-not-listed] not a Library tool"}}) {
    Json r = call("open_package", "{id: '" + c.id + "'}");
    EXPECT_EQ(r["error"], c.text) << c.id << r.dump();
    EXPECT_FALSE(has_view(label(c.id))) << c.id;
    EXPECT_FALSE(std::filesystem::exists(*library_dir(env) / (c.id + "-1.0.0.kelmtool"))) << c.id;
  }
  // The older version is refused from the listing alone, before its package is requested.
  EXPECT_EQ(server->hits(kApiHost, "/packages/older-1.0.0.kelmtool"), 0);
}

TEST_F(Library, AQuestionIsAnsweredThroughLibraryAnswerAndASecondOneWaits) {
  // An earlier test may have left kit open; run alone, this test opens it itself.
  if (!has_view(label("kit"))) {
    list(good("kit"));
    ASSERT_EQ(call("open_package", "{id: 'kit'}")["ok"], true);
    ASSERT_TRUE(run->wait_loaded(label("kit")));
  }
  ASSERT_EQ(call("open_package", "{id: 'kit'}")["ok"], true);  // on screen again
  // The promise is not awaited, so the script returns while the question stays open. __asked is
  // null until the question is settled either way.
  ASSERT_TRUE(run->run_js(label("kit"),
                          "window.__asked = null; kelm.ask(['ai']).then((g) => window.__asked = g,"
                          " (e) => window.__asked = {code: e.code}); return 1;"));
  ASSERT_TRUE(run->pump_until([&] { return heard("library-ask").size() == 1; }));
  Json ask = heard("library-ask")[0]["payload"];
  EXPECT_EQ(ask["perms"], Json::array({"ai"}));
  EXPECT_EQ(ask["tool"], "kit");
  // The shell page covers the tool while the question is up, and a tool that is not on screen cannot ask.
  ASSERT_TRUE(run->pump_until([&] {
    WebKitWebView* v = run->shell().view(label("kit"));
    return v && !gtk_widget_get_visible(GTK_WIDGET(v));
  }));
  // A question is already open at this point, yet the code is lib-not-shown: being on screen is
  // checked before a pending question is.
  auto hidden = run->run_js(label("kit"),
                            "try { await kelm.ask(['ai']); return 'asked'; } catch (e) { return e.code; }");
  ASSERT_TRUE(hidden) << hidden.error();
  EXPECT_EQ(*hidden, "lib-not-shown");
  // Shown again, a second question from the tool waits for the first.
  ASSERT_EQ(call("open_package", "{id: 'kit'}")["ok"], true);
  ASSERT_TRUE(run->pump_until([&] {
    WebKitWebView* v = run->shell().view(label("kit"));
    return v && gtk_widget_get_visible(GTK_WIDGET(v));
  }));
  auto second = run->run_js(label("kit"),
                            "try { await kelm.ask(['ai']); return 'asked'; } catch (e) { return e.code + "
                            "': ' + e.message; }");
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, "lib-ask-pending: A question from this tool is already open.");
  // Still null, so refusing the second question did not end the first.
  auto waiting = run->run_js(label("kit"), "return window.__asked;");
  EXPECT_TRUE(waiting && waiting->is_null());
  // The test answers in the place of the shell's dialog. dump() writes the request id as a
  // JavaScript literal, with quotes if it is a string.
  ASSERT_EQ(call("library_answer", "{req: " + ask["req"].dump() + "}")["ok"], true);
  ASSERT_TRUE(run->pump_until([&] {
    auto a = run->run_js(label("kit"), "return window.__asked;");
    return a && !a->is_null();
  }));
  auto answered = run->run_js(label("kit"), "return window.__asked;");
  EXPECT_EQ((*answered)["grants"][0]["perm"], "ai") << answered->dump();
}

TEST_F(Library, PagesOfAnotherToolOrSchemeCannotReachTheBridge) {
  // Kit must be open, so that a refusal below is about who asks and not about a missing tool.
  if (!has_view(label("kit"))) {
    list(good("kit"));
    ASSERT_EQ(call("open_package", "{id: 'kit'}")["ok"], true);
  }
  list(good("other"));
  ASSERT_EQ(call("open_package", "{id: 'other'}")["ok"], true);
  ASSERT_TRUE(run->wait_loaded(label("other")));
  // The other tool's own page has made its call once it shows the grants.
  ASSERT_TRUE(run->pump_until([&] {
    auto t = run->run_js(label("other"), "return document.getElementById('out').textContent;");
    return t && t->is_string() && t->get<std::string>().starts_with("Grants");
  }));
  int before = server->hits(kApiHost, "/kelm-api/v1/library/call");
  // Gives the HTTP status, or 'failed' when the fetch itself is rejected. The other tool must get
  // 403; from the shell, which has another scheme, either outcome passes as long as it is not 200.
  const std::string probe =
      "try { const r = await fetch('kelmtool://localhost/kit/__bridge/call', {method: 'POST', headers: "
      "{'Content-Type': 'application/json'}, body: JSON.stringify({call: 'grants'})}); return r.status; } "
      "catch (e) { return 'failed'; }";
  auto from_other = run->run_js(label("other"), probe);
  ASSERT_TRUE(from_other) << from_other.error();
  EXPECT_EQ(*from_other, 403);
  auto from_shell = run->run_js("shell", probe);
  ASSERT_TRUE(from_shell) << from_shell.error();
  EXPECT_NE(*from_shell, 200);
  // Tools share the host localhost and differ in the first part of the path, so the browser sees
  // one origin. The refusal has to come from the scheme's own handling.
  auto file = run->run_js(label("other"), "const r = await fetch('/kit/index.html'); return r.status;");
  EXPECT_EQ(*file, 403);
  EXPECT_EQ(server->hits(kApiHost, "/kelm-api/v1/library/call"), before);
}

TEST_F(Library, TrialAnswersFromSampleDataAndEndTrialClosesIt) {
  // Looks at the listing and not at the view, because kit may be listed without being open; a
  // second entry is avoided.
  if (std::none_of(routes->items.begin(), routes->items.end(), [](const Json& i) { return i["id"] == "kit"; }))
    list(good("kit"));
  int before = server->hits(kApiHost, "/kelm-api/v1/library/call");
  ASSERT_EQ(call("open_package", "{id: 'kit', trial: true}")["ok"], true);
  ASSERT_TRUE(run->wait_loaded(label("kit", true)));
  auto grants = run->run_js(label("kit", true), "return [await kelm.grants(), kelm.trial, kelm.keeps];");
  ASSERT_TRUE(grants) << grants.error();
  EXPECT_EQ((*grants)[0]["trial"], true);
  // The server double's grant names design-101, so an empty course shows that this one came from
  // the sample data.
  EXPECT_EQ((*grants)[0]["grants"][0]["course"], "");
  EXPECT_EQ((*grants)[1], true);
  EXPECT_EQ((*grants)[2], false);
  // The trial page's own call at load went nowhere either.
  EXPECT_EQ(server->hits(kApiHost, "/kelm-api/v1/library/call"), before);
  ASSERT_EQ(call("end_trial", "{id: 'kit'}")["ok"], true);
  EXPECT_TRUE(run->pump_until([&] { return !has_view(label("kit", true)); }));
}

// Figures: open_package to the page drawn for a 5 MiB package, cold (download and checks) and warm (from the
// Library folder), and small-file requests per second through the scheme, as the page sees them.
TEST_F(Library, Figures) {
  Listed big = good("heavy");
  std::string blob(5 * 1024 * 1024, '\0');
  // A fixed seed gives the same bytes on each run, and random bytes hardly compress, so the
  // package stays near 5 MiB.
  std::mt19937 gen(7);
  for (auto& c : blob) c = static_cast<char>(gen());
  big.bytes = package_of("default-src 'self'; script-src 'self' 'unsafe-inline'", {"ai"},
                         {{"index.html", kPage}, {"blob.bin", blob}});
  // The package was rebuilt, so its hash and signature are made again. The address is kept, as id
  // and version are unchanged.
  big.ref =
      listing_entry("1.0.0", big.ref.url, big.bytes, sign_with_trusted_key(big.bytes, file_comment("heavy", "1.0.0")));
  list(big);
  auto drawn = [&] {
    return run->pump_until(
        [&] {
          auto t = run->run_js(label("heavy"), "return document.getElementById('out').textContent;");
          return t && t->is_string() && t->get<std::string>().starts_with("Grants");
        },
        std::chrono::seconds(60));
  };
  // Uses EXPECT because gtest's ASSERT macros need a function returning void, and this one returns
  // milliseconds. The time includes the polling in drawn().
  auto timed_open = [&] {
    auto t0 = std::chrono::steady_clock::now();
    Json r = call("open_package", "{id: 'heavy'}");
    EXPECT_EQ(r["ok"], true) << r.dump();
    EXPECT_TRUE(drawn());
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  double cold = timed_open();
  auto packages = states().find<Packages>();
  ASSERT_TRUE(packages);
  close_package_windows(&run->shell(), *packages, std::string("heavy"));
  // The old view must be gone before the warm opening; otherwise drawn() could find its finished
  // text at once and time nothing.
  ASSERT_TRUE(run->pump_until([&] { return !has_view(label("heavy")); }));
  double warm = timed_open();
  // Two openings and one download: the warm one was served from the Library folder.
  EXPECT_EQ(server->hits(kApiHost, "/packages/heavy-1.0.0.kelmtool"), 1);
  auto rps = run->run_js(label("heavy"), R"(
    const n = 2000; let t0 = performance.now();
    for (let i = 0; i < n; i++) await (await fetch('s.txt')).text();
    const serial = n / ((performance.now() - t0) / 1000);
    t0 = performance.now();
    await Promise.all(Array.from({length: n}, () => fetch('s.txt').then((r) => r.text())));
    const parallel = n / ((performance.now() - t0) / 1000);
    return [serial, parallel];)",
                         std::chrono::seconds(120));
  ASSERT_TRUE(rps) << rps.error();
  // The figures are printed without being held to a limit, so a slow machine fails only if a wait
  // runs out.
  std::cout << "open_package to drawn, 5 MiB package: cold " << cold << " ms, warm " << warm << " ms\n"
            << "scheme, small file: " << (*rps)[0].get<double>() << " requests/s one at a time, "
            << (*rps)[1].get<double>() << " requests/s 2000 at once\n";
}

}  // namespace

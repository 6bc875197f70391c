// An update in the real studio window: the course-server double publishes a signed freshness record, a signed feed
// and the bundle; the person checks on You › This computer, sees the offer on top of the page, installs it, and the
// bundle lands in a temporary install folder with the restart recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <mutex>

#include "platform/crypto.h"
#include "platform/install_folder.h"
#include "support/course_server.h"
#include "support/signing.h"
#include "support/studio.gtk.h"
#include "support/tempdir.h"
#include "system/updates.h"

using namespace kelm;
using kelm::testing::StudioRun;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// The built-in environment's site, where its update sources live.
constexpr const char* kSite = "kelmhub.in";
constexpr const char* kBundleName = "kelm-studio_0.5.11_linux-x86_64";

std::string b64(const std::string& s) {
  return crypto::base64_encode(s);
}

class UpdateInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CourseServer::available()) << "run inside tests/netns-run.sh";
    server = std::make_unique<CourseServer>();
  }

  Json js(const std::string& body) {
    auto r = run->run_js("shell", body);
    return r ? *r : Json{{"error", r.error()}};
  }
  bool wait_for(const std::string& test_js) {
    return run->pump_until([&] { return js(test_js) == true; }, std::chrono::seconds(30));
  }
  std::string page_text() {
    Json t = js("return document.body.innerText;");
    return t.is_string() ? t.get<std::string>() : "";
  }
  void screenshot(const std::string& name) {
    run->pump_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(run->save_screen(name));
  }
  void serve(const std::string& path, const std::string& body) {
    CourseServer::Answer a;
    a.body = body;
    server->answer(kSite, path, a);
  }
  // Publishes a fresh record and a feed offering `bundle` as 0.5.11, both signed by `key`.
  void publish(const SigningKey& key, const std::string& bundle) {
    std::uint64_t now = unix_seconds_now();
    OrderedJson record = {{"format", "kelm-update-freshness/1"},
                          {"latest", "0.5.11"},
                          {"floor", "0.5.0"},
                          {"issued", now - 3600},
                          {"expires", now + 7 * 86400}};
    std::string payload = record.dump();
    OrderedJson envelope = {
        {"format", "kelm-update-freshness/1"}, {"payload", b64(payload)}, {"signature", b64(key.sign(payload))}};
    std::string sig = key.sign(bundle, false, "timestamp:1\tfile:" + std::string(kBundleName) + "\thashed");
    OrderedJson feed = {
        {"version", "0.5.11"},
        {"notes", "Faster sketchbook sync."},
        {"pub_date", "2026-12-01T00:00:00Z"},
        {"platforms",
         {{"linux-x86_64",
           {{"url", "https://" + std::string(kSite) + "/downloads/" + kBundleName}, {"signature", b64(sig)}}}}}};
    for (const char* dir : {"/downloads/kelm-studio/", "/wp-content/uploads/kelm-studio/"}) {
      serve(std::string(dir) + "freshness.json", envelope.dump());
      serve(std::string(dir) + "latest.json", feed.dump());
    }
    serve(std::string("/downloads/") + kBundleName, bundle);
  }

  std::unique_ptr<CourseServer> server;
  std::unique_ptr<StudioRun> run;
};

TEST_F(UpdateInstall, OfferedOnTopOfThePageInstalledIntoATemporaryFolderAndRestarted) {
  SigningKey key;
  const std::string bundle = "#!/bin/sh\necho 0.5.11\n";
  publish(key, bundle);
  TempDir folder;
  ASSERT_TRUE(place_bundle(folder.path(), "kelm-studio_0.5.10_linux-x86_64", "old studio"));

  run = std::make_unique<StudioRun>();
  ASSERT_TRUE(run->wait_loaded("shell"));
  ASSERT_TRUE(run->wait_shell_started());
  gtk_window_resize(run->shell().window("studio"), 1360, 860);
  // The page's own check at start has had its answer (the studio's own key refuses this feed) before the updater
  // is pointed at the test's key, its install folder and a restart that only records.
  run->pump_for(std::chrono::seconds(2));
  std::mutex m;
  std::vector<fs::path> restarted;
  auto updater = states().find<Updater>();
  ASSERT_TRUE(updater);
  updater->settings.pubkey = b64(key.public_key_file());
  updater->settings.current_version = "0.5.10";
  updater->install_folder = folder.path();
  updater->restart = [&](const fs::path& program) {
    std::lock_guard l(m);
    restarted.push_back(program);
  };

  // A fresh page checks at once: the offer shows on top of Home while nobody is signed in.
  ASSERT_TRUE(run->restart_shell_page());
  ASSERT_TRUE(wait_for("return !!document.querySelector('.update-banner [data-act=update-install]');")) << page_text();
  EXPECT_NE(page_text().find("0.5.11"), std::string::npos) << page_text();

  // You › This computer: the banner stays on top, and Check now says the same in the Updates row.
  js("[...document.querySelectorAll('.side-item')].find((b) => b.textContent.trim() === 'You')?.click(); return 1;");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-page=computer]');")) << page_text();
  js("document.querySelector('[data-page=computer]').click(); return 1;");
  ASSERT_TRUE(wait_for("return !!document.querySelector('[data-act=check-now]');")) << page_text();
  js("document.querySelector('[data-act=check-now]').click(); return 1;");
  ASSERT_TRUE(wait_for("return /0\\.5\\.11/.test(document.querySelector('[data-note=updates]').textContent);")) << page_text();
  EXPECT_TRUE(js("return !!document.querySelector('.update-banner');") == true);
  screenshot("update-offered");

  js("document.querySelector('.update-banner [data-act=update-install]').click(); return 1;");
  ASSERT_TRUE(run->pump_until(
      [&] {
        std::lock_guard l(m);
        return !restarted.empty();
      },
      std::chrono::seconds(40)))
      << page_text();
  EXPECT_EQ(restarted.at(0), folder.path() / "current");
  EXPECT_EQ(slurp(restarted.at(0)), bundle);
  EXPECT_EQ(install::current_bundle(folder.path()), kBundleName);
  EXPECT_EQ(slurp(folder.path() / "versions" / "kelm-studio_0.5.10_linux-x86_64"), "old studio");
  screenshot("update-installed");
}

}  // namespace

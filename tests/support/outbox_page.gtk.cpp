/*
 * Helpers that drive the studio's shell page through scripts and turn its answers into JSON a test
 * can check. Setting up signs the person in and restarts the page; after that, items are made
 * here, put in the outbox through the page's commands and looked up again by id, while caught
 * moments are looked for on disk.
 */
#include "support/outbox_page.gtk.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

namespace kelm::testing {

bool signed_in_page(StudioRun& run, CourseServer& server, SignInService& service, const std::string& user) {
  if (signed_in_box(run, server, service, user).id.empty()) return false;
  // The page learns of a sign-in kept in the keyring when it starts.
  bool started = run.restart_shell_page();
  EXPECT_TRUE(started);
  return started;
}

// Members are initialised in the order they are declared, so the variable is set before run is
// built. The chain stops at the first step that fails and leaves ready false.
OutboxStudio::OutboxStudio(const std::string& user) : servers_on(setenv("KELM_SERVERS", "on", 1) == 0) {
  ready = servers_on && run.wait_loaded("shell") && signed_in_page(run, server, service, user);
}

Json shell_js(StudioRun& run, const std::string& body) {
  auto r = run.run_js("shell", body);
  return r ? *r : Json{{"error", r.error()}};
}

// Only a JSON true ends the wait. An error object or a number does not equal true, so a script
// that fails for a while is simply tried again until the limit.
bool wait_shell_js(StudioRun& run, const std::string& body, std::chrono::milliseconds limit) {
  return run.pump_until([&] { return shell_js(run, body) == true; }, limit);
}

// The expectations do not stop the test: a script that did not run gives null, while a command
// that answered without ok still hands back its value.
Json page_call(StudioRun& run, const std::string& cmd, const Json& args) {
  auto r = run.run_js("shell", invoke_script(cmd, args.dump()));
  EXPECT_TRUE(r) << r.error();
  if (!r) return nullptr;
  EXPECT_EQ((*r)["ok"], true) << cmd << ": " << r->dump();
  return (*r)["value"];
}

// The same instant, in milliseconds since 1970, serves as both at and due, so the item need not
// wait.
Json class_wall_item(const std::string& id, const std::string& text) {
  double at = static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  return {{"id", id},     {"to", "class"},    {"toLabel", "Class wall"},
          {"text", text}, {"about", nullptr}, {"at", at},
          {"due", at},    {"tries", 0},       {"body", {{"course", "design-101"}, {"text", text}, {"about", nullptr}}}};
}

Json easel_moment(const std::string& id, const std::string& room, const std::string& title, const std::string& words) {
  double at = static_cast<double>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count());
  return {{"v", 1},
          {"id", id},
          {"at", at},
          {"course", room},
          {"courseTitle", "Design 101"},
          {"origin", "easel"},
          {"place", {{"tool", "easel"}, {"title", title}, {"url", ""}, {"t", nullptr}}},
          {"captions", Json::array()},
          {"captionsLang", ""},
          {"pins", Json::array()},
          {"words", words},
          {"kind", nullptr},
          {"guess", ""},
          {"kept", nullptr}};
}

// The id goes along twice, as an argument and inside the item's text.
void put_in_outbox(StudioRun& run, const std::string& user, const Json& item) {
  page_call(run, "outbox_put", {{"user", user}, {"id", item["id"]}, {"json", item.dump()}});
}

std::vector<std::string> moment_files(const std::filesystem::path& caught, const std::string& id) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  std::error_code ec;
  if (!fs::exists(caught, ec)) return out;
  // The overloads taking an error code report trouble instead of throwing; an error ends the walk
  // and what was found so far is returned. The relative path is worked out from the text alone,
  // without going back to the disk.
  for (auto it = fs::recursive_directory_iterator(caught, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->path().filename() == id + ".json") out.push_back(it->path().lexically_relative(caught).string());
  return out;
}

Json outbox_listed(StudioRun& run, const std::string& user, const std::string& id) {
  Json list = page_call(run, "outbox_list", {{"user", user}});
  if (list.is_array())
    for (const auto& i : list)
      if (i.value("id", "") == id) return i;
  return nullptr;
}

// True says that both events were sent, not that the outbox has finished sending.
bool blip_online(StudioRun& run) {
  auto r = run.run_js("shell", R"JS(window.dispatchEvent(new Event('offline'));
    window.dispatchEvent(new Event('online')); return true;)JS");
  return r && *r == true;
}

}  // namespace kelm::testing

#include "support/box_studio.gtk.h"

#include <gtest/gtest.h>

#include "servers/server_list.h"
#include "signin/signin.h"
#include "support/signing.h"

namespace kelm::testing {

std::string box_environment(StudioRun& run, CourseServer& server) {
  // The shell page reads the studio's state once as it starts; switching under a page still starting would race it
  // (a shared computer's start signs out a sign-in it finds).
  EXPECT_TRUE(run.wait_shell_started()) << "the shell page never started";
  SigningKey key;
  CourseServer::Answer desc;
  desc.body = envelope_for(sample_descriptor("kelmtest.ac.in", key.public_key()), key);
  server.answer("lessons.kelmtest.ac.in", "/.well-known/kelm-box.json", desc);
  return switch_to_box(run);
}

std::string switch_to_box(StudioRun& run) {
  auto looked = rt::block_on<std::expected<OrderedJson, std::string>>(
      [] { return look_server("https://lessons.kelmtest.ac.in"); });
  EXPECT_TRUE(looked) << looked.error();
  auto id = add_server(server_id_for_domain("kelmtest.ac.in"));
  EXPECT_TRUE(id) << id.error();
  if (!looked || !id) return {};
  auto sw = run.run_js("shell", invoke_script("set_environment", "{\"id\": \"" + *id + "\"}"));
  EXPECT_TRUE(sw && (*sw)["ok"] == true) << (sw ? sw->dump() : sw.error());
  return *id;
}

SignedInBox signed_in_box(StudioRun& run, CourseServer& server, SignInService& service, const std::string& user) {
  std::string id = box_environment(run, server);
  if (id.empty()) return {};
  return keep_refresh(id, service.issue_refresh(user));
}

SignedInBox keep_refresh(const std::string& id, const std::string& refresh) {
  auto kept = secret_service_keychain(keychain_service())->write("refresh-" + id, refresh);
  EXPECT_TRUE(kept) << kept.error();
  return {id, refresh};
}

}  // namespace kelm::testing

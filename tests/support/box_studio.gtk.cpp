/*
 * Brings a running studio onto the double's course server: the signed descriptor is served first,
 * then the studio looks the server up, adds it and switches to it, and lastly a refresh token is
 * stored under the environment's id. Failed steps are reported as non-fatal gtest failures, so the
 * functions carry on and check for themselves whether a value is there to use.
 */
#include "support/box_studio.gtk.h"

#include <gtest/gtest.h>

#include "servers/server_list.h"
#include "signin/signin.h"
#include "support/signing.h"

namespace kelm::testing {

void serve_box_descriptor(CourseServer& server) {
  SigningKey key;
  CourseServer::Answer desc;
  // The descriptor names the public half of the very key that signs its envelope.
  desc.body = envelope_for(sample_descriptor("kelmtest.ac.in", key.public_key()), key);
  server.answer("lessons.kelmtest.ac.in", "/.well-known/kelm-box.json", desc);
}

std::string switch_to_box(StudioRun& run) {
  // The shell page reads the studio's state once as it starts; switching under a page still starting would race it
  // (a shared computer's start signs out a sign-in it finds).
  EXPECT_TRUE(run.wait_shell_started()) << "the shell page never started";
  auto looked = rt::block_on<std::expected<OrderedJson, std::string>>(
      [] { return look_server("https://lessons.kelmtest.ac.in"); });
  EXPECT_TRUE(looked) << looked.error();
  auto id = add_server(server_id_for_domain("kelmtest.ac.in"));
  EXPECT_TRUE(id) << id.error();
  // The expectations above do not leave the function, so this stops an id that is not there from
  // being dereferenced.
  if (!looked || !id) return {};
  auto sw = run.run_js("shell", invoke_script("set_environment", "{\"id\": \"" + *id + "\"}"));
  EXPECT_TRUE(sw && (*sw)["ok"] == true) << (sw ? sw->dump() : sw.error());
  return *id;
}

bool keep_refresh(const std::string& environment, const std::string& refresh) {
  // The entry is named after the environment, so the id must be the one add_server gave.
  auto kept = secret_service_keychain(keychain_service())->write("refresh-" + environment, refresh);
  EXPECT_TRUE(kept) << kept.error();
  return kept.has_value();
}

std::string box_environment(StudioRun& run, CourseServer& server) {
  serve_box_descriptor(server);
  return switch_to_box(run);
}

SignedInBox signed_in_box(StudioRun& run, CourseServer& server, SignInService& service, const std::string& user) {
  std::string id = box_environment(run, server);
  // Without an id there is no environment to keep a token for, so none is issued.
  if (id.empty()) return {};
  std::string refresh = service.issue_refresh(user);
  keep_refresh(id, refresh);
  return {id, refresh};
}

}  // namespace kelm::testing

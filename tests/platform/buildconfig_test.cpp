#include "platform/buildconfig.h"

#include <gtest/gtest.h>

#include "platform/crypto.h"
#include "platform/minisign.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// The update key is a whole Minisign public-key file in base64, one line of 152 characters.
TEST(BuildSettings, UpdateKeyIsAMinisignPublicKeyFile) {
  EXPECT_EQ(build::kUpdatePublicKey.size(), 152u);
  auto bytes = kelm::crypto::base64_decode(build::kUpdatePublicKey);
  ASSERT_TRUE(bytes);
  std::string text(bytes->begin(), bytes->end());
  EXPECT_TRUE(kelm::minisign::parse_public_key_file(text)) << text;
  for (auto e : build::kUpdateEndpoints) EXPECT_TRUE(e.starts_with(std::string(build::kPlatformSite) + "/"));
}

}  // namespace

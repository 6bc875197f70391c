// The refresh token in a real Secret Service (gnome-keyring under a private D-Bus session): kept, read, replaced,
// forgotten, and a sign-in whose keychain cannot keep it.
#include <gtest/gtest.h>

#include "signin/signin.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

TEST(Keyring, KeepReadReplaceForget) {
  Auth auth(secret_service_keychain("org.kelmhub.studio.test"));
  EXPECT_FALSE(read_refresh_token(auth, "production"));
  ASSERT_TRUE(keep_sign_in(auth, "production", {"tok", "rt-one", 3600}));
  EXPECT_EQ(read_refresh_token(auth, "production"), "rt-one");
  EXPECT_FALSE(read_refresh_token(auth, "box-000000000000"));
  ASSERT_TRUE(keep_sign_in(auth, "production", {"tok2", "rt-two \u00e9", 3600}));
  EXPECT_EQ(read_refresh_token(auth, "production"), "rt-two \u00e9");
  // Another service name is another set of items.
  Auth other(secret_service_keychain("org.kelmhub.studio.other"));
  EXPECT_FALSE(read_refresh_token(other, "production"));
  forget_sign_in(auth, "production");
  EXPECT_FALSE(read_refresh_token(auth, "production"));
  EXPECT_FALSE(cached_access_token(auth, "production"));
  forget_sign_in(auth, "production");  // already gone: no error
}

}  // namespace

/*
 * Pins which names keychain_service_for keeps: org.kelmhub.studio itself, or that name with a dot
 * and more behind it; the others tried fall back to org.kelmhub.studio.
 */
#include "platform/keychain.h"

#include <gtest/gtest.h>

using namespace kelm;

namespace KELM_FILE_LOCAL {

TEST(KeychainService, NameRule) {
  EXPECT_EQ(keychain_service_for("org.kelmhub.studio"), "org.kelmhub.studio");
  EXPECT_EQ(keychain_service_for("org.kelmhub.studio.beta"), "org.kelmhub.studio.beta");
  EXPECT_EQ(keychain_service_for("org.kelmhub.studio."), "org.kelmhub.studio");
  EXPECT_EQ(keychain_service_for("org.kelmhub.studiox"), "org.kelmhub.studio");
  EXPECT_EQ(keychain_service_for("org.kelmhub"), "org.kelmhub.studio");
  EXPECT_EQ(keychain_service_for("com.other.app"), "org.kelmhub.studio");
}

}  // namespace

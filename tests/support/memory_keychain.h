/*
 * Holds secrets by account name in a map behind one lock, so sign-in code can run without a system
 * keychain; reading an unknown account succeeds with an empty optional, not an error.
 */
#pragma once
// A keychain in memory for tests of the sign-in logic; `fail_writes` makes it refuse to keep anything.
#include <map>
#include <mutex>

#include "platform/keychain.h"

class MemoryKeychain : public kelm::Keychain {
 public:
  std::expected<std::optional<std::string>, std::string> read(const std::string& account) override {
    std::lock_guard l(m);
    auto it = items.find(account);
    if (it == items.end()) return std::optional<std::string>();
    return std::optional<std::string>(it->second);
  }
  std::expected<void, std::string> write(const std::string& account, const std::string& secret) override {
    std::lock_guard l(m);
    if (fail_writes) return std::unexpected(std::string("the collection is locked"));
    items[account] = secret;
    return {};
  }
  // Removing an account that is not there succeeds too, and fail_writes does not affect it.
  std::expected<void, std::string> remove(const std::string& account) override {
    std::lock_guard l(m);
    items.erase(account);
    return {};
  }
  std::mutex m;
  std::map<std::string, std::string> items;
  bool fail_writes = false;
};

#pragma once
// The keychain: generic password items by service and account, kept by the Secret Service (gnome-keyring and
// its kin) through libsecret. Nothing here falls back to a plain file: a keychain that cannot keep a secret
// says so.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelm {

class Keychain {
 public:
  virtual ~Keychain() = default;
  // The item's secret; none when there is no item.
  virtual std::expected<std::optional<std::string>, std::string> read(const std::string& account) = 0;
  // Makes or replaces the item.
  virtual std::expected<void, std::string> write(const std::string& account, const std::string& secret) = 0;
  // Deleting an item that does not exist is no error.
  virtual std::expected<void, std::string> remove(const std::string& account) = 0;
};

// The Secret Service under `service` (items carry the attributes service and account).
std::shared_ptr<Keychain> secret_service_keychain(std::string service);

// The keychain service name rule: the identifier itself when it is org.kelmhub.studio or
// org.kelmhub.studio.<something>, else org.kelmhub.studio.
std::string keychain_service_for(std::string_view identifier);
// The service name of this app's identifier.
const std::string& keychain_service();

}  // namespace kelm

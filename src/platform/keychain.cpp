/*
 * Keeps secrets in the desktop's keyring through blocking libsecret calls, each one matching items
 * by the same schema and the pair of service and account. Failures travel as a GError that becomes
 * the unexpected text of the result, so a missing item and a failed lookup stay apart. The service
 * half of the pair is derived from the app identifier and fixed when the keychain object is made.
 */
#include "platform/keychain.h"

#include "platform/paths.h"

#include <libsecret/secret.h>

#include "platform/gobject.h"

namespace kelm {

namespace {

// The attribute list ends at the entry with the null name. Store, lookup and clear must all use
// this one schema, or an item written by one would not be matched by the others.
const SecretSchema* schema() {
  static const SecretSchema s = {"org.kelmhub.studio.Password",
                                 SECRET_SCHEMA_NONE,
                                 {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                  {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

using SecretPtr = GHandle<gchar, secret_password_free>;

std::string error_text(const GErrorPtr& err) { return err.message("the keychain failed"); }

class SecretServiceKeychain : public Keychain {
 public:
  explicit SecretServiceKeychain(std::string service) : service_(std::move(service)) {}

  // A null secret comes back both for no item and for a failure, so the error is tested first. The
  // secret is copied out before SecretPtr releases libsecret's buffer with secret_password_free.
  std::expected<std::optional<std::string>, std::string> read(const std::string& account) override {
    GErrorPtr err;
    SecretPtr secret(secret_password_lookup_sync(schema(), nullptr, err.out(), "service", service_.c_str(), "account",
                                                 account.c_str(), nullptr));
    if (err) return std::unexpected(error_text(err));
    if (!secret) return std::optional<std::string>();
    return std::optional<std::string>(secret.get());
  }

  std::expected<void, std::string> write(const std::string& account, const std::string& secret) override {
    GErrorPtr err;
    // The label is only what a keyring manager shows; lookups go by the attributes, so its wording
    // can change without losing items.
    std::string label = "Kelm Studio sign-in (" + account + ")";
    gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(), nullptr,
                                   err.out(), "service", service_.c_str(), "account", account.c_str(), nullptr);
    if (!ok || err) return std::unexpected(error_text(err));
    return {};
  }

  std::expected<void, std::string> remove(const std::string& account) override {
    GErrorPtr err;
    // The returned boolean is left unread because it is false for a missing item as well as for a
    // failure; only the error tells them apart.
    secret_password_clear_sync(schema(), nullptr, err.out(), "service", service_.c_str(), "account", account.c_str(),
                               nullptr);
    if (err) return std::unexpected(error_text(err));
    return {};
  }

 private:
  std::string service_;
};

}  // namespace

std::shared_ptr<Keychain> secret_service_keychain(std::string service) {
  return std::make_shared<SecretServiceKeychain>(std::move(service));
}

std::string keychain_service_for(std::string_view id) {
  constexpr std::string_view base = "org.kelmhub.studio";
  if (id == base) return std::string(id);
  // The size test comes first so that indexing the character after the base stays in range. It
  // also asks for at least one character after the dot: org.kelmhub.studio.x is kept, while
  // org.kelmhub.studio. and org.kelmhub.studiox both give the base.
  if (id.size() > base.size() + 1 && id.substr(0, base.size()) == base && id[base.size()] == '.')
    return std::string(id);
  return std::string(base);
}

const std::string& keychain_service() {
  static const std::string name = keychain_service_for(paths::kAppIdentifier);
  return name;
}

}  // namespace kelm

/*
 * Asks polkit whether the person at this session can prove to be the account's owner. availability
 * is a blocking probe that raises no prompt; start sends the real request from the loop's thread
 * and delivers the outcome through a callback. Both use one system bus connection, opened on first
 * need. Each started check carries an id, and the function that start returns sends this id back
 * to withdraw it.
 */
#include "platform/owner_check.h"

#include <gio/gio.h>

#include <atomic>
#include <mutex>

#include "platform/glib_loop.h"
#include "platform/gobject.h"

namespace kelm::owner {

namespace {

constexpr const char* kName = "org.freedesktop.PolicyKit1";
constexpr const char* kPath = "/org/freedesktop/PolicyKit1/Authority";
constexpr const char* kIface = "org.freedesktop.PolicyKit1.Authority";
constexpr guint32 kAllowUserInteraction = 1;
// polkit waits as long as its agent does; our own time limit is above it.
constexpr int kNoTimeout = G_MAXINT;

// The subject is this process's own bus name, so the agent asks the person at this session.
GVariant* subject_of(GDBusConnection* bus) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  // The unique name identifies exactly this connection, so the request has to travel over the same
  // bus object.
  g_variant_builder_add(&b, "{sv}", "name", g_variant_new_string(g_dbus_connection_get_unique_name(bus)));
  return g_variant_new("(sa{sv})", "system-bus-name", &b);
}

// No details: polkit refuses them from any caller but root and the action's owner, so the prompt's words are the
// policy's own message.
GVariant* check_args(GDBusConnection* bus, guint32 flags, const std::string& cancel_id) {
  GVariantBuilder details;
  g_variant_builder_init(&details, G_VARIANT_TYPE("a{ss}"));
  // "@" takes the finished subject value as it is, while "a{ss}" takes the builder and ends it.
  return g_variant_new("(@(sa{sv})sa{ss}us)", subject_of(bus), kOwnerAction, &details, flags, cancel_id.c_str());
}

// Authorization wins over the rest. A refusal with a "polkit.dismissed" entry means the person
// closed the prompt, which counts as cancelled; a refusal without one is a failure.
Outcome outcome_of(GVariant* reply) {
  gboolean authorized = FALSE, challenge = FALSE;
  GVariant* details = nullptr;
  // "@a{ss}" hands out a reference of its own, hence the unref below.
  g_variant_get(reply, "((bb@a{ss}))", &authorized, &challenge, &details);
  bool dismissed = false;
  if (details) {
    const gchar* v = nullptr;
    // Only the presence of a string under this key counts; its text is not looked at.
    dismissed = g_variant_lookup(details, "polkit.dismissed", "&s", &v);
    g_variant_unref(details);
  }
  if (authorized) return Outcome::ok;
  return dismissed ? Outcome::cancelled : Outcome::failed;
}

class PolkitOwnerCheck final : public OwnerCheck {
 public:
  explicit PolkitOwnerCheck(std::string address) : address_(std::move(address)) {}
  ~PolkitOwnerCheck() override {
    std::lock_guard l(m_);
    if (bus_) g_object_unref(bus_);
  }

  Availability availability() override {
    GDBusConnection* bus = connection();
    if (!bus) return Availability::unsupported;
    GErrorPtr err;
    // With flags 0 polkit may not prompt; it reports through the challenge flag that a prompt
    // would be needed.
    GVariant* reply =
        g_dbus_connection_call_sync(bus, kName, kPath, kIface, "CheckAuthorization", check_args(bus, 0, ""),
                                    G_VARIANT_TYPE("((bba{ss}))"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, err.out());
    // No polkit, or our action is not installed.
    if (!reply) return Availability::unsupported;
    gboolean authorized = FALSE, challenge = FALSE;
    g_variant_get(reply, "((bb@a{ss}))", &authorized, &challenge, nullptr);
    g_variant_unref(reply);
    // A challenge is enough here: the person could pass by authenticating. With both flags false,
    // no prompt would help.
    return authorized || challenge ? Availability::available : Availability::unsupported;
  }

  std::function<void()> start(const std::string&, std::function<void(Outcome)> reply) override {
    GDBusConnection* bus = connection();
    // Without a bus the reply runs on the caller's thread before start returns, so the caller must
    // not hold a lock that its reply takes.
    if (!bus) {
      reply(Outcome::failed);
      return [] {};
    }
    // The atomic counter keeps ids distinct across threads; the first is "kelm-1".
    std::string cancel_id = "kelm-" + std::to_string(++counter_);
    // The C callback carries just one plain pointer, so the reply moves to the heap. The
    // completion puts it into a unique_ptr first, which frees it on both the error and the result
    // path.
    auto* done = new std::function<void(Outcome)>(std::move(reply));
    loop_.invoke([bus, cancel_id, done] {
      g_dbus_connection_call(
          bus, kName, kPath, kIface, "CheckAuthorization", check_args(bus, kAllowUserInteraction, cancel_id),
          G_VARIANT_TYPE("((bba{ss}))"), G_DBUS_CALL_FLAGS_ALLOW_INTERACTIVE_AUTHORIZATION, kNoTimeout, nullptr,
          +[](GObject* source, GAsyncResult* res, gpointer data) {
            std::unique_ptr<std::function<void(Outcome)>> answer(static_cast<std::function<void(Outcome)>*>(data));
            GErrorPtr err;
            GVariant* r = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, err.out());
            // A withdrawn check comes back as an error and not as a result.
            if (!r) {
              GCharPtr remote(err.get() ? g_dbus_error_get_remote_error(err.get()) : nullptr);
              bool cancelled = std::string_view(remote.c_str()) == "org.freedesktop.PolicyKit1.Error.Cancelled";
              (*answer)(cancelled ? Outcome::cancelled : Outcome::failed);
              return;
            }
            Outcome o = outcome_of(r);
            g_variant_unref(r);
            (*answer)(o);
          },
          done);
    });
    // The returned function holds its own reference, so it still works after this object is gone.
    GRef<GDBusConnection> hold = GRef<GDBusConnection>::share(bus);
    return [hold, cancel_id] {
      // Sent without waiting for an answer; the pending check still reports through its own
      // completion.
      g_dbus_connection_call(hold.get(), kName, kPath, kIface, "CancelCheckAuthorization",
                             g_variant_new("(s)", cancel_id.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                             nullptr, nullptr);
    };
  }

 private:
  // The lock keeps two threads from opening two connections. The pointer is borrowed from this
  // object, and a failed attempt stays null, so the next call tries again.
  GDBusConnection* connection() {
    std::lock_guard l(m_);
    if (bus_) return bus_;
    bus_ = connect_bus(G_BUS_TYPE_SYSTEM, address_);
    return bus_;
  }

  std::string address_;
  std::mutex m_;
  GDBusConnection* bus_ = nullptr;
  std::atomic<unsigned> counter_{0};
  GlibLoop loop_;
};

}  // namespace

std::shared_ptr<OwnerCheck> polkit_owner_check(std::string bus_address) {
  return std::make_shared<PolkitOwnerCheck>(std::move(bus_address));
}

}  // namespace kelm::owner

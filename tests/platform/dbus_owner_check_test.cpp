// The polkit owner check against a polkit authority double on the test's private bus.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "platform/owner_check.h"
#include "support/bus_service.h"

using namespace kelm::owner;

namespace KELM_FILE_LOCAL {

constexpr const char* kAuthorityXml = R"xml(<node>
  <interface name="org.freedesktop.PolicyKit1.Authority">
    <method name="CheckAuthorization">
      <arg type="(sa{sv})" direction="in"/><arg type="s" direction="in"/><arg type="a{ss}" direction="in"/>
      <arg type="u" direction="in"/><arg type="s" direction="in"/><arg type="(bba{ss})" direction="out"/>
    </method>
    <method name="CancelCheckAuthorization"><arg type="s" direction="in"/></method>
  </interface>
</node>)xml";

// Answers each check as scripted, or holds it until it is withdrawn (then fails it as polkit does). Like polkit, it
// refuses details from callers that are neither root nor the action's owner, which the studio never is.
struct FakeAuthority {
  // The scripted reply for the next check. With hold, no reply is sent until
  // CancelCheckAuthorization arrives.
  enum class Answer { authorized, challenge, refused, dismissed, cancelled_error, unknown_action, hold };
  Answer answer = Answer::authorized;

  struct Seen {
    std::string subject_kind, action;
    std::size_t details = 0;
    std::uint32_t flags = 0;
    std::string cancel_id;
  };
  std::mutex m;
  std::condition_variable cv;
  std::vector<Seen> seen;
  std::vector<std::string> cancelled;
  // The open call under hold, or null. It is read and written under m and must be answered exactly
  // once.
  GDBusMethodInvocation* held = nullptr;

  // Declared last, so the members used by the handler exist before the first call and outlive the
  // service.
  BusService service{
      "org.freedesktop.PolicyKit1", "/org/freedesktop/PolicyKit1/Authority", kAuthorityXml,
      [this](const std::string& method, GVariant* params, GDBusMethodInvocation* inv) { call(method, params, inv); }};

  // The outer parentheses are the reply's argument list and the inner ones its single struct
  // argument, so both are needed. Building the value also uses up the details builder.
  static GVariant* result(bool authorized, bool challenge, bool dismissed) {
    GVariantBuilder details;
    g_variant_builder_init(&details, G_VARIANT_TYPE("a{ss}"));
    if (dismissed) g_variant_builder_add(&details, "{ss}", "polkit.dismissed", "true");
    return g_variant_new("((bba{ss}))", authorized, challenge, &details);
  }

  void call(const std::string& method, GVariant* params, GDBusMethodInvocation* inv) {
    // The lock is held for the whole call, so a waiting test never sees a half-recorded one.
    std::lock_guard l(m);
    if (method == "CancelCheckAuthorization") {
      const gchar* id = nullptr;
      g_variant_get(params, "(&s)", &id);
      cancelled.push_back(id);
      g_dbus_method_invocation_return_value(inv, nullptr);
      // The withdrawal is answered first, then the held check fails with the Cancelled error. If
      // nothing is held, the id is just recorded.
      if (held) {
        g_dbus_method_invocation_return_dbus_error(held, "org.freedesktop.PolicyKit1.Error.Cancelled", "withdrawn");
        held = nullptr;
      }
      cv.notify_all();
      return;
    }
    Seen s;
    GVariant* subject = nullptr;
    GVariant* details = nullptr;
    const gchar *action = nullptr, *cancel_id = nullptr;
    // The parts marked "@" come back as new references and are released below, while those marked
    // "&" point into params and are copied into s.
    g_variant_get(params, "(@(sa{sv})&s@a{ss}u&s)", &subject, &action, &details, &s.flags, &cancel_id);
    const gchar* kind = nullptr;
    g_variant_get(subject, "(&sa{sv})", &kind, nullptr);
    s.subject_kind = kind;
    s.action = action;
    s.cancel_id = cancel_id;
    s.details = g_variant_n_children(details);
    g_variant_unref(subject);
    g_variant_unref(details);
    seen.push_back(s);
    // Under hold this wakes the test before held is set, but the test can't look until the lock is
    // released at the end of the call, and by then held has its value.
    cv.notify_all();
    if (s.details > 0)
      return g_dbus_method_invocation_return_dbus_error(
          inv, "org.freedesktop.PolicyKit1.Error.NotAuthorized",
          "Only trusted callers (e.g. uid 0 or an action owner) can use CheckAuthorization() and pass details");
    switch (answer) {
      case Answer::authorized:
        return g_dbus_method_invocation_return_value(inv, result(true, false, false));
      case Answer::challenge:
        return g_dbus_method_invocation_return_value(inv, result(false, true, false));
      case Answer::refused:
        return g_dbus_method_invocation_return_value(inv, result(false, false, false));
      case Answer::dismissed:
        // Differs from a plain challenge just by the "polkit.dismissed" detail, which is what
        // turns a failure into a cancelled outcome.
        return g_dbus_method_invocation_return_value(inv, result(false, true, true));
      case Answer::cancelled_error:
        return g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.PolicyKit1.Error.Cancelled", "x");
      case Answer::unknown_action:
        return g_dbus_method_invocation_return_dbus_error(inv, "org.freedesktop.PolicyKit1.Error.Failed",
                                                          "Action is not registered");
      case Answer::hold:
        held = inv;
        return;
    }
  }
};

// The checks get the address of the test's session bus, where FakeAuthority registers its name. An
// empty string stands for an address that could not be found.
std::string session_address() {
  gchar* a = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  std::string out = a ? a : "";
  g_free(a);
  return out;
}

// Turns the callback into a blocking call. The promise is shared with the callback, so an answer
// that comes after the 10 s limit still finds it alive.
Outcome check_once(OwnerCheck& check, const std::string& reason) {
  auto got = std::make_shared<std::promise<Outcome>>();
  auto f = got->get_future();
  check.start(reason, [got](Outcome o) { got->set_value(o); });
  if (f.wait_for(std::chrono::seconds(10)) != std::future_status::ready) throw std::runtime_error("no answer");
  return f.get();
}

TEST(PolkitOwnerCheck, AsksForOurActionAboutThisProcessWithoutDetails) {
  FakeAuthority authority;
  auto check = polkit_owner_check(session_address());
  EXPECT_EQ(check_once(*check, "Open your Qovi pages"), Outcome::ok);
  std::lock_guard l(authority.m);
  ASSERT_EQ(authority.seen.size(), 1u);
  EXPECT_EQ(authority.seen[0].action, "org.kelmhub.studio.owner-check");
  EXPECT_EQ(authority.seen[0].subject_kind, "system-bus-name");
  EXPECT_EQ(authority.seen[0].details, 0u);  // polkit would refuse the check
  EXPECT_EQ(authority.seen[0].flags, 1u);    // the person may be asked
}

TEST(PolkitOwnerCheck, AnswersBecomeOutcomes) {
  using A = FakeAuthority::Answer;
  struct Case {
    A answer;
    // Cancelled is kept for the dismissed dialog and the Cancelled error. A challenge that was not
    // met and an error about an unknown action both count as failed.
    Outcome outcome;
  } cases[] = {{A::authorized, Outcome::ok},
               {A::refused, Outcome::failed},
               {A::challenge, Outcome::failed},
               {A::dismissed, Outcome::cancelled},
               {A::cancelled_error, Outcome::cancelled},
               {A::unknown_action, Outcome::failed}};
  FakeAuthority authority;
  auto check = polkit_owner_check(session_address());
  for (const auto& c : cases) {
    authority.answer = c.answer;
    EXPECT_EQ(check_once(*check, "Open"), c.outcome) << static_cast<int>(c.answer);
  }
}

TEST(PolkitOwnerCheck, AvailabilityAsksWithoutInteraction) {
  using A = FakeAuthority::Answer;
  struct Case {
    A answer;
    // A challenge means that the person could prove themselves if asked, so the check is
    // available. A flat refusal or an unregistered action leaves nothing to ask.
    Availability availability;
  } cases[] = {{A::challenge, Availability::available},
               {A::authorized, Availability::available},
               {A::refused, Availability::unsupported},
               {A::unknown_action, Availability::unsupported}};
  FakeAuthority authority;
  auto check = polkit_owner_check(session_address());
  for (const auto& c : cases) {
    authority.answer = c.answer;
    EXPECT_EQ(check->availability(), c.availability) << static_cast<int>(c.answer);
  }
  std::lock_guard l(authority.m);
  // With flags 0 the authority may not open a dialog, so testing for availability never disturbs
  // the person.
  for (const auto& s : authority.seen) EXPECT_EQ(s.flags, 0u);
}

TEST(PolkitOwnerCheck, WithdrawingAnOpenCheckCancelsItAtTheAuthority) {
  FakeAuthority authority;
  authority.answer = FakeAuthority::Answer::hold;
  auto check = polkit_owner_check(session_address());
  auto got = std::make_shared<std::promise<Outcome>>();
  auto f = got->get_future();
  auto withdraw = check->start("Open", [got](Outcome o) { got->set_value(o); });
  {
    std::unique_lock l(authority.m);
    // The check must have reached the authority before it is withdrawn, or there would be no held
    // call to cancel. The block then releases the lock, which the fake needs to handle the
    // withdrawal.
    ASSERT_TRUE(authority.cv.wait_for(l, std::chrono::seconds(5), [&] { return authority.held != nullptr; }));
  }
  withdraw();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(f.get(), Outcome::cancelled);
  std::lock_guard l(authority.m);
  ASSERT_EQ(authority.cancelled.size(), 1u);
  // The withdrawal must carry the id that the check was started with, since the authority finds
  // the open check by it.
  EXPECT_EQ(authority.cancelled[0], authority.seen.back().cancel_id);
}

// With no authority on the bus, start still calls back with failed, so a caller is not left
// waiting.
TEST(PolkitOwnerCheck, NoAuthorityIsUnsupported) {
  auto check = polkit_owner_check(session_address());
  EXPECT_EQ(check->availability(), Availability::unsupported);
  EXPECT_EQ(check_once(*check, "Open"), Outcome::failed);
}

}  // namespace

// The polkit owner check against Debian's own polkitd, on a private system bus of the test's making: the studio
// asks as an ordinary user would (never root), so polkit's rule that only trusted callers may pass details applies.
// polkitd sees the studio's action through a folder mounted over its actions folder in a mount namespace of its own.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/owner_check.h"
#include "support/tempdir.h"

using namespace kelm::owner;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kPolkitd = "/usr/lib/polkit-1/polkitd";
constexpr const char* kChildBus = "KELM_POLKITD_BUS";
constexpr const char* kChildWant = "KELM_POLKITD_WANT";

// The action as the package installs it, or with its defaults turned to "yes" so that no agent is needed.
std::string policy_text(bool without_password) {
  std::string text = slurp(fs::path(KELM_SOURCE_DIR) / "data" / "org.kelmhub.studio.policy");
  if (without_password)
    for (auto at = text.find("auth_self"); at != std::string::npos; at = text.find("auth_self", at))
      text.replace(at, 9, "yes");
  return text;
}

std::string assignment(std::string_view name, std::string_view value) {
  std::string out(name);
  out.append("=").append(value);
  return out;
}

// A private bus, polkitd on it, and a way to ask it as the user "nobody".
class PrivatePolkit {
 public:
  explicit PrivatePolkit(bool without_password) {
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(dir_.path() / "actions");
    std::ofstream(dir_.path() / "actions" / "org.kelmhub.studio.policy") << policy_text(without_password);
    address_ = "unix:path=" + (dir_.path() / "bus").string();
    std::ofstream(dir_.path() / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
           "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig><type>system</type><listen>"
        << address_
        << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/><allow own=\"*\"/>"
           "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/></policy></busconfig>\n";
    bus_ = spawn({"dbus-daemon", "--nofork", "--config-file=" + (dir_.path() / "bus.conf").string()}, {});
    wait_for([&] { return fs::exists(dir_.path() / "bus"); });
    authority_ = spawn({"unshare", "-m", "sh", "-c",
                        "mount --make-rprivate / && mount --bind \"$0\" /usr/share/polkit-1/actions && "
                        "exec \"$1\" --no-debug",
                        (dir_.path() / "actions").string(), kPolkitd},
                       {"DBUS_SYSTEM_BUS_ADDRESS=" + address_});
    ready_ = wait_for([&] { return authority_on_bus(); });
  }
  ~PrivatePolkit() {
    for (GPid pid : {authority_, bus_})
      if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
  }
  bool ready() const { return ready_; }

  // Runs this program's child case as "nobody" against the bus; true when it got what `want` names.
  bool ask_as_nobody(const std::string& want) {
    std::string self = fs::read_symlink("/proc/self/exe").string();
    GPid pid = spawn({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", self,
                      "--gtest_filter=PolkitdChild.AsksAsAnOrdinaryUser"},
                     {assignment(kChildBus, address_), assignment(kChildWant, want)});
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  static GPid spawn(const std::vector<std::string>& args, const std::vector<std::string>& extra_env) {
    std::vector<gchar*> argv;
    for (const auto& a : args) argv.push_back(const_cast<gchar*>(a.c_str()));
    argv.push_back(nullptr);
    gchar** env = g_get_environ();
    for (const auto& kv : extra_env) {
      auto eq = kv.find('=');
      env = g_environ_setenv(env, kv.substr(0, eq).c_str(), kv.substr(eq + 1).c_str(), TRUE);
    }
    GPid pid = 0;
    gboolean ok = g_spawn_async(nullptr, argv.data(), env,
                                static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD), nullptr,
                                nullptr, &pid, nullptr);
    g_strfreev(env);
    return ok ? pid : 0;
  }
  template <class F>
  static bool wait_for(F done) {
    for (int i = 0; i < 200; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool authority_on_bus() {
    GDBusConnection* c = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (!c) return false;
    GVariant* r =
        g_dbus_connection_call_sync(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    "NameHasOwner", g_variant_new("(s)", "org.freedesktop.PolicyKit1"),
                                    G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (r) {
      g_variant_get(r, "(b)", &owned);
      g_variant_unref(r);
    }
    g_object_unref(c);
    return owned;
  }

  TempDir dir_;
  std::string address_;
  GPid bus_ = 0, authority_ = 0;
  bool ready_ = false;
};

// Run by the cases below in a process of its own, as the user "nobody"; skipped when run otherwise.
TEST(PolkitdChild, AsksAsAnOrdinaryUser) {
  const char* bus = std::getenv(kChildBus);
  const char* want = std::getenv(kChildWant);
  if (!bus || !want) GTEST_SKIP() << "run by the polkitd cases as another user";
  auto check = polkit_owner_check(bus);
  if (std::string(want) == "available") {
    EXPECT_EQ(check->availability(), Availability::available);
    return;
  }
  auto got = std::make_shared<std::promise<Outcome>>();
  auto answer = got->get_future();
  check->start("Open your Qovi pages", [got](Outcome o) { got->set_value(o); });
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(answer.get(), Outcome::ok);
}

TEST(Polkitd, KnowsTheStudiosActionAndWouldAskForThePassword) {
  ASSERT_TRUE(fs::exists(kPolkitd)) << "needs Debian's polkitd package";
  PrivatePolkit polkit(false);
  ASSERT_TRUE(polkit.ready());
  EXPECT_TRUE(polkit.ask_as_nobody("available"));
}

TEST(Polkitd, AnOrdinaryUsersCheckIsAnswered) {
  ASSERT_TRUE(fs::exists(kPolkitd)) << "needs Debian's polkitd package";
  // polkit refuses the whole check when an untrusted caller passes details ("Only trusted callers ... can use
  // CheckAuthorization() and pass details"); with no password asked, a check polkit takes is granted.
  PrivatePolkit polkit(true);
  ASSERT_TRUE(polkit.ready());
  EXPECT_TRUE(polkit.ask_as_nobody("ok"));
}

}  // namespace

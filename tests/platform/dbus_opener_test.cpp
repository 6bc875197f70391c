// The reveal in the file manager against a FileManager1 double on the test's private session bus, and its fallback
// of opening the folder when no file manager is on the bus.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>

#include "platform/opener.h"
#include "support/bus_service.h"
#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

constexpr const char* kFileManagerXml = R"xml(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowItemProperties"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)xml";

// Records the calls it receives. The service is the last member, so it starts after the lock and
// the list exist and is destroyed before them; its handler uses both.
struct FakeFileManager {
  std::mutex m;
  std::vector<std::pair<std::string, std::vector<std::string>>> calls;
  BusService service{"org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", kFileManagerXml,
                     [this](const std::string& method, GVariant* params, GDBusMethodInvocation* inv) {
                       std::vector<std::string> uris;
                       GVariantIter* it = nullptr;
                       const gchar* startup = nullptr;
                       // The iterator is allocated here and must be freed, while "&s" lends a
                       // pointer into params that must not be freed.
                       g_variant_get(params, "(as&s)", &it, &startup);
                       for (const gchar* u = nullptr; g_variant_iter_next(it, "&s", &u);) uris.push_back(u);
                       g_variant_iter_free(it);
                       {
                         // The handler may run on another thread than the test, which takes the
                         // same lock before it reads calls.
                         std::lock_guard l(m);
                         calls.emplace_back(method, std::move(uris));
                       }
                       // A null value is an empty reply. Without a reply the caller would be left
                       // waiting for its timeout.
                       g_dbus_method_invocation_return_value(inv, nullptr);
                     }};
};

// The desktop's opener with its launches recorded instead of made.
class OpenerWithoutLaunch : public SystemOpener {
 public:
  bool open_path(const fs::path& p) override {
    opened.push_back(p.string());
    return true;
  }
  std::vector<std::string> opened;
};

// No FakeFileManager exists in this test, so nothing owns the name on the bus and reveal falls
// back to open_path. It opens the folder that holds the file, not the file itself.
TEST(DbusOpener, WithoutAFileManagerOpensTheFolder) {
  TempDir dir;
  std::ofstream(dir.path() / "draft.eml") << "x";
  OpenerWithoutLaunch opener;
  opener.reveal(dir.path() / "draft.eml");
  EXPECT_EQ(opener.opened, std::vector<std::string>{fs::canonical(dir.path()).string()});
  opener.reveal(dir.path() / "missing.eml");  // nothing to show: nothing is opened
  EXPECT_EQ(opener.opened.size(), 1u);
}

TEST(DbusOpener, FileManagerShowsTheResolvedFile) {
  FakeFileManager fm;
  TempDir dir;
  fs::create_directories(dir.path() / "real folder");
  std::ofstream(dir.path() / "real folder" / "room.kelmroom") << "{}";
  fs::create_directory_symlink(dir.path() / "real folder", dir.path() / "link");
  OpenerWithoutLaunch opener;
  opener.reveal(dir.path() / "link" / "room.kelmroom");
  std::lock_guard l(fm.m);
  ASSERT_EQ(fm.calls.size(), 1u);
  EXPECT_EQ(fm.calls[0].first, "ShowItems");
  // The link is resolved and the space is escaped, so "link/room.kelmroom" arrives as
  // "real%20folder/room.kelmroom". The temporary folder is made canonical too, since its own path
  // may run through a link.
  std::string expected = "file://" + fs::canonical(dir.path()).string() + "/real%20folder/room.kelmroom";
  EXPECT_EQ(fm.calls[0].second, std::vector<std::string>{expected});
  // Once the file manager has taken the call, the fallback must not open the folder as well.
  EXPECT_TRUE(opener.opened.empty());
}

}  // namespace

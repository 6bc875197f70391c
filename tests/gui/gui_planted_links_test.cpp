// Links planted in the studio's folders and in the person's Documents, met by the real studio: a shared computer's
// start, the window system's data stores and the exports remove or refuse the links and never touch what they
// point at.
#include <gtest/gtest.h>

#include <fstream>

#include "coursework/exports.h"
#include "support/studio.gtk.h"
#include "support/tempdir.h"

using namespace kelm;
using kelm::testing::StudioRun;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

TempDir* home = nullptr;
StudioRun* run = nullptr;

fs::path data() { return home->path() / ".local/share" / "org.kelmhub.studio"; }
fs::path cache() { return home->path() / ".cache" / "org.kelmhub.studio"; }
fs::path elsewhere(const std::string& name) { return home->path() / "elsewhere" / name; }

void put(const fs::path& p) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "theirs";
}

// A link at `at` to an outside folder of its own, which holds a file and a folder with a file.
void plant(const fs::path& at, const std::string& name) {
  put(elsewhere(name) / "keep.txt");
  put(elsewhere(name) / "inner" / "keep.txt");
  fs::create_directories(at.parent_path());
  fs::remove_all(at);
  fs::create_directory_symlink(elsewhere(name), at);
}

bool untouched(const std::string& name) {
  return slurp(elsewhere(name) / "keep.txt") == "theirs" && slurp(elsewhere(name) / "inner" / "keep.txt") == "theirs";
}

bool gone(const fs::path& p) { return !fs::exists(fs::symlink_status(p)); }

Json call(const std::string& cmd, const std::string& args) {
  auto r = run->run_js("shell", kelm::testing::invoke_script(cmd, args));
  return r ? *r : Json{{"error", r.error()}};
}

// What a shared computer's start removes: the always-removed and the personal-work stores, and the web profiles.
const std::vector<std::pair<fs::path (*)(), std::string>> kRemovedAtStart = {
    {cache, "snapshots"}, {cache, "lists"},         {data, "outbox"},           {data, "caught"},
    {data, "moments"},    {data, "qovi"},           {data, "library-profiles"}, {data, "sealed-profiles"},
};

class PlantedLinks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::unsetenv("XDG_DOCUMENTS_DIR");
    home = new TempDir();
    fs::create_directories(home->path() / ".config" / "org.kelmhub.studio");
    std::ofstream(home->path() / ".config" / "org.kelmhub.studio" / "settings.json") << R"({"shared": true})";
    for (const auto& [root, name] : kRemovedAtStart) plant(root() / name, "start-" + name);
    // The sealed systems' stores are found by listing their folder, which a link now stands in for.
    plant(data() / "sealed-stores", "sealed-stores");
    fs::create_directories(elsewhere("sealed-stores") / "0123abcd");
    put(elsewhere("sealed-stores") / "0123abcd" / "cookies");
    run = new StudioRun(home->path());
    ASSERT_TRUE(run->wait_loaded("shell"));
  }
  static void TearDownTestSuite() {
    kelm::testing::stop_studio_then(run);
    delete home;
    home = nullptr;
  }
};

TEST_F(PlantedLinks, ASharedComputersStartRemovesTheLinksAndKeepsWhatTheyPointAt) {
  // The profile folders go on threads of their own.
  EXPECT_TRUE(run->pump_until([] {
    for (const auto& [root, name] : kRemovedAtStart)
      if (!gone(root() / name)) return false;
    return true;
  }));
  for (const auto& [root, name] : kRemovedAtStart) EXPECT_TRUE(untouched("start-" + name)) << name;
  // Nothing is listed through the link, and removing a store by its name does not reach through it either.
  EXPECT_TRUE(run->shell().data_stores("sealed-stores").empty());
  EXPECT_TRUE(run->shell().remove_data_store("sealed-stores/0123abcd"));
  EXPECT_TRUE(untouched("sealed-stores"));
  EXPECT_EQ(slurp(elsewhere("sealed-stores") / "0123abcd" / "cookies"), "theirs");
}

TEST_F(PlantedLinks, AnExportIsNotWrittenThroughAFolderLink) {
  plant(home->path() / "Documents" / "Kelm Studio" / "Drawings", "drawings");
  for (const char* keep : {"true", "false"}) {
    auto r = call("export_file",
                  std::string("{dir: 'Drawings', name: 'keep.txt', data: 'new', base64: false, keep: ") + keep + "}");
    EXPECT_EQ(r["error"], std::string(kExportFolderIsLink)) << r.dump();
  }
  EXPECT_TRUE(untouched("drawings"));
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere("drawings")), fs::directory_iterator()), 2);
}

}  // namespace

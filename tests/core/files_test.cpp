/*
 * Checks atomic file replacement, file work confined to a root folder, and handing blocking jobs
 * to a coroutine. The writer tests look at refused paths, failed renames and a writer killed in
 * the middle of its work, using the target's bytes and any dot-prefixed .tmp names left beside it
 * as evidence. The root tests place symbolic links in the way and compare the outside folder
 * before and after. The last group drives run_blocking through rt::block_on, so that a value, an
 * error or an exception comes back to the test as one std::expected.
 */
#include "core/blocking.h"
#include "core/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

#include "support/tempdir.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {


// Looks in this one folder and not below it, so callers pass the folder that holds the target,
// which is where a stray temporary would be found.
std::vector<std::string> leftovers(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    auto n = e.path().filename().string();
    if (n.starts_with(".") && n.ends_with(".tmp")) out.push_back(n);
  }
  return out;
}

TEST(AtomicWriter, CreatesFolderChainAndLeavesNoTemporary) {
  TempDir t;
  fs::path target = t.path() / "a" / "b" / "store.json";
  ASSERT_TRUE(write_file_atomically(target, "{\"x\":1}"));
  EXPECT_EQ(slurp(target), "{\"x\":1}");
  // The second write replaces an existing file with nothing: empty data must give an empty file,
  // neither an error nor the old bytes.
  ASSERT_TRUE(write_file_atomically(target, ""));
  EXPECT_EQ(slurp(target), "");
  EXPECT_TRUE(leftovers(target.parent_path()).empty());
}

TEST(AtomicWriter, RefusedPaths) {
  TempDir t;
  // The last component here is "..", which names a folder and not a file, so the call is refused
  // for its name even though a folder part is present.
  EXPECT_EQ(write_file_atomically(t.path() / "x" / "..", "d").error(), "not a file name");
  EXPECT_EQ(write_file_atomically("/", "d").error(), "no folder to write in");
  EXPECT_EQ(write_file_atomically("", "d").error(), "no folder to write in");
}

TEST(AtomicWriter, RenameOntoFolderFailsCleanly) {
  TempDir t;
  // A file cannot be renamed onto a folder, so the write fails at its last step, after the data
  // has been prepared. The error must carry the system's number, and the temporary must be gone
  // from t.path(), the target's own folder.
  fs::create_directories(t.path() / "target" / "inside");
  auto r = write_file_atomically(t.path() / "target", "data");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("(os error "), std::string::npos);
  EXPECT_TRUE(leftovers(t.path()).empty());
}

// A writer killed at any moment leaves the target holding either the old or the new bytes, never a mix.
TEST(AtomicWriter, SurvivesKillAtAnyPoint) {
  TempDir t;
  fs::path target = t.path() / "doc.json";
  // The two texts differ in both letter and length, so a cut-off file, a blend or an empty file
  // equals neither of them.
  const std::string old_text(200000, 'o');
  const std::string new_text(300000, 'n');
  ASSERT_TRUE(write_file_atomically(target, old_text));
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int rounds = 0;
  // Whichever limit comes first ends the loop: about three seconds, or 200 rounds on a fast
  // machine.
  while (std::chrono::steady_clock::now() < deadline && rounds < 200) {
    ++rounds;
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child never leaves this loop by itself, so it cannot return into the test framework
      // and run the parent's remaining tests a second time. The SIGKILL below ends it.
      for (;;) {
        (void)write_file_atomically(target, new_text);
        (void)write_file_atomically(target, old_text);
      }
    }
    // Spreads the kill over different moments of a write. Round 1 waits 500 + 7919 = 8419
    // microseconds, round 2 waits 16338, and round 3 wraps round to 500 + 3757 = 4257; the range
    // is 500 to 20499.
    usleep(static_cast<useconds_t>(500 + (rounds * 7919) % 20000));
    kill(pid, SIGKILL);
    // Waits until the child is really gone before reading. Otherwise it could still be replacing
    // the file, and it would stay behind as a zombie.
    waitpid(pid, nullptr, 0);
    std::string now = slurp(target);
    ASSERT_TRUE(now == old_text || now == new_text) << "round " << rounds << " size " << now.size();
  }
}

// Below a root, a link standing for a folder (at any depth) or for the file itself is refused, never followed:
// nothing is made, read, renamed or deleted outside.
TEST(BelowRoot, ALinkInTheWayIsRefusedAndNothingOutsideIsTouched) {
  struct Case {
    const char* link;  // relative to the root, pointing at the outside folder
    const char* file;  // the file worked on, relative to the root
  };
  // The link stands either as the first folder or one level down, and the file lies either
  // directly in it or deeper, so a check of just the last folder or just the first would not pass.
  const Case cases[] = {
      {"a", "a/f.json"},
      {"a", "a/b/f.json"},
      {"a/b", "a/b/f.json"},
      {"a/b", "a/b/c/d/f.json"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.link) + " " + c.file);
    TempDir t;
    fs::path root = t.path() / "root", outside = t.path() / "outside";
    // In the first three cases a followed link would reach a file that exists, such as
    // outside/b/f.json for a/b/f.json. In the fourth, outside/c is absent, so a write that
    // followed the link would have to make folders there.
    fs::create_directories(outside / "b" / "c" / "d");
    for (const char* name : {"f.json", "b/f.json", "b/c/d/f.json"}) std::ofstream(outside / name) << "kept";
    fs::create_directories((root / c.link).parent_path());
    fs::create_directory_symlink(outside, root / c.link);
    // Records each path below the outside folder with its content, or with a slash for a folder,
    // so that an added, removed or altered entry makes the two lists differ.
    auto snapshot = [&] {
      std::vector<std::string> all;
      for (const auto& e : fs::recursive_directory_iterator(outside))
        all.push_back(e.path().string() + (e.is_regular_file() ? slurp(e.path()) : "/"));
      return all;
    };
    const auto before = snapshot();
    fs::path file = root / c.file;
    // Some of these calls report the bare error number and others its text, so both forms of ELOOP
    // are compared below.
    const std::string loop = io_error_text(ELOOP);
    EXPECT_EQ(write_file_beneath(root, file, "new").error(), loop);
    EXPECT_EQ(read_file_bytes_beneath(root, file).error(), ELOOP);
    EXPECT_EQ(read_text_file_beneath(root, file).error(), loop);
    EXPECT_EQ(rename_beneath(root, file, root / "moved.json").error(), ELOOP);
    // A real file inside the root serves as the source, so that the next rename can fail only
    // because of its destination. The rename above tests the link on the source side.
    ASSERT_TRUE(write_file_beneath(root, root / "x.json", "x"));
    EXPECT_EQ(rename_beneath(root, root / "x.json", file).error(), ELOOP);
    EXPECT_EQ(remove_file_beneath(root, file).error(), loop);
    EXPECT_EQ(make_folders_beneath(root, file.parent_path() / "more").error(), loop);
    EXPECT_EQ(stat_beneath(root, file).error(), ELOOP);
    EXPECT_FALSE(OpenFolder(root, file.parent_path()).is_open());
    EXPECT_EQ(snapshot(), before);
  }
}

// A link as the file itself is not read through; a write or a removal replaces or removes the link only.
TEST(BelowRoot, ALinkAsTheFileIsNeverFollowed) {
  TempDir t;
  fs::path root = t.path() / "root", outside = t.path() / "outside.json";
  std::ofstream(outside) << "kept";
  fs::create_directories(root);
  fs::create_symlink(outside, root / "f.json");
  EXPECT_EQ(read_file_bytes_beneath(root, root / "f.json").error(), ELOOP);
  ASSERT_TRUE(write_file_beneath(root, root / "f.json", "new"));
  EXPECT_FALSE(fs::is_symlink(root / "f.json"));
  // The write has left a regular file here, so it must go before the link can be made again for
  // the removal test.
  fs::remove(root / "f.json");
  fs::create_symlink(outside, root / "f.json");
  ASSERT_TRUE(remove_file_beneath(root, root / "f.json"));
  EXPECT_FALSE(fs::is_symlink(root / "f.json"));
  EXPECT_EQ(slurp(outside), "kept");
}

TEST(BelowRoot, MakesFoldersWritesReadsRenamesAndRemoves) {
  TempDir t;
  fs::path root = t.path() / "root";
  ASSERT_TRUE(write_file_beneath(root, root / "a" / "b" / "f.json", "one"));
  EXPECT_EQ(read_file_bytes_beneath(root, root / "a" / "b" / "f.json").value(), "one");
  // A missing file is a success holding no text, not an error, and the same goes for the next
  // line, where even the folder is missing.
  EXPECT_EQ(read_text_file_beneath(root, root / "a" / "none.json").value(), std::nullopt);
  EXPECT_EQ(read_text_file_beneath(root, root / "z" / "none.json").value(), std::nullopt);
  // Folder c does not exist yet, so the rename has to make the destination's folders, just as the
  // first write does.
  ASSERT_TRUE(rename_beneath(root, root / "a" / "b" / "f.json", root / "c" / "g.json"));
  EXPECT_EQ(slurp(root / "c" / "g.json"), "one");
  EXPECT_TRUE(stat_beneath(root, root / "c" / "g.json"));
  ASSERT_TRUE(remove_file_beneath(root, root / "c" / "g.json"));
  // Removal can be repeated: a file already gone, or one in a folder that never existed, counts as
  // removed.
  EXPECT_TRUE(remove_file_beneath(root, root / "c" / "g.json"));
  EXPECT_TRUE(remove_file_beneath(root, root / "q" / "g.json"));
  EXPECT_FALSE(fs::exists(root / "c" / "g.json"));
  // Paths that leave the root are refused.
  EXPECT_EQ(write_file_beneath(root, root / ".." / "out.json", "x").error(), io_error_text(EXDEV));
  // The folder asked for is the root's own parent, so it lies outside without any ".." in the
  // path.
  EXPECT_EQ(open_folder_beneath(root, t.path()).error(), EXDEV);
  EXPECT_FALSE(fs::exists(t.path() / "out.json"));
}

// The job's own value and error text pass through unchanged, while an exception becomes
// kCoreFailureText, so "boom" does not reach the caller.
TEST(RunBlocking, PassesValuesAndErrorsAndTurnsThrowsIntoTheFixedText) {
  auto value = rt::block_on<std::expected<int, std::string>>(
      [] { return run_blocking<int>([]() -> std::expected<int, std::string> { return 7; }); });
  EXPECT_EQ(*value, 7);
  auto own = rt::block_on<std::expected<int, std::string>>([] {
    return run_blocking<int>([]() -> std::expected<int, std::string> { return std::unexpected("not a room"); });
  });
  EXPECT_EQ(own.error(), "not a room");
  auto thrown = rt::block_on<std::expected<int, std::string>>(
      [] { return run_blocking<int>([]() -> std::expected<int, std::string> { throw std::runtime_error("boom"); }); });
  EXPECT_EQ(thrown.error(), kCoreFailureText);
  EXPECT_EQ(kCoreFailureText.size(), 106u);  // 102 characters; each U+203A is three bytes
}

// A job that captures a string keeps it until it has run. (g++ 12 also destroys a capturing lambda twice when
// it is made inside the co_await expression itself, so callers name the job first.)
TEST(RunBlocking, JobsKeepTheirCaptures) {
  using Result = std::expected<std::string, std::string>;
  for (int round = 0; round < 50; ++round) {
    auto r = rt::block_on<Result>([]() -> rt::Awaitable<Result> {
      // A hundred characters are too long for the string's internal buffer in the common standard
      // libraries, so the text lives on the heap and a capture freed too early is more likely to
      // show. The fifty rounds raise that chance.
      std::string room(100, 'r');
      std::function<Result()> job = [room]() -> Result { return room; };
      co_return co_await run_blocking<std::string>(std::move(job));
    });
    ASSERT_EQ(*r, std::string(100, 'r'));
  }
}

}  // namespace

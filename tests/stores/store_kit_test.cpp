/*
 * Runs the stores' commands on a data folder in which one level is a link to an outside folder,
 * and checks the rule for names. The command test rebuilds both folders for every row of a table,
 * plants the link, runs one command and compares the outside tree before and after. The listing
 * test expects empty answers instead of an error. The last test needs no folders.
 */
#include "stores/store_kit.h"

#include <gtest/gtest.h>

#include "core/files.h"
#include "stores/caught_moments.h"
#include "stores/companion_pages.h"
#include "stores/outbox.h"
#include "support/stores.h"

using namespace kelm;
using namespace kelm::testing;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// ---- Links in the stores' folders ---------------------------------------------------------------------------

// A link standing for a folder anywhere below the data folder is refused, never followed: every command that
// would create, move or delete through it answers with the link error, and nothing outside changes.
class StoreLinks : public StoreTest {};

TEST_F(StoreLinks, EveryCommandRefusesALinkInTheWay) {
  const std::string oid = "0a1b2c3d-0000-4000-8000-000000000001";
  const std::string moment = R"({"id":"m1","at":1})";
  using Call = std::function<std::expected<void, std::string>(const StoreScope&)>;
  const Call save = [&](const StoreScope& s) {
    return caught_save(s, "ana", "r", "m2", R"({"id":"m2"})", std::nullopt);
  };
  const Call remove = [](const StoreScope& s) { return caught_remove(s, "ana", "r", "m1"); };
  const Call trash = [](const StoreScope& s) { return caught_trash(s, "ana", "r", "m1"); };
  const Call restore = [](const StoreScope& s) { return caught_restore(s, "ana", "r", "m1"); };
  const Call let_go = [](const StoreScope& s) { return caught_let_go(s, "ana", "r", "m1"); };
  const Call sets = [](const StoreScope& s) { return caught_sets_save(s, "ana", "{}"); };
  const Call put = [&](const StoreScope& s) { return outbox_put(s, "ana", oid, R"({"id":")" + oid + R"("})"); };
  // outbox_take hands back a value on success; this wrapper drops it and passes on only the error,
  // so the call fits the common signature.
  const Call take = [&](const StoreScope& s) -> std::expected<void, std::string> {
    auto r = outbox_take(s, "ana", oid);
    if (!r) return std::unexpected(r.error());
    return {};
  };
  const Call qovi = [](const StoreScope& s) { return qovi_save(s, "ana", "2025-W01", R"({"week":"2025-W01"})"); };
  const Call qovi_forget = [](const StoreScope& s) { return qovi_forget_all(s, "ana"); };
  struct Case {
    const char* level;  // below the data folder, replaced by a link to the outside folder
    const char* what;
    Call call;
  };
  // A command appears at several levels because each folder on its path has to be checked by
  // itself: trash is tried with ana, ana/r, ana/.trash and ana/.trash/r linked.
  const Case cases[] = {
      {"caught/production/ana", "save", save},
      {"caught/production/ana", "remove", remove},
      {"caught/production/ana", "trash", trash},
      {"caught/production/ana", "let go", let_go},
      {"caught/production/ana", "sets", sets},
      {"caught/production", "save", save},
      {"caught/production/ana/r", "save", save},
      {"caught/production/ana/r", "remove", remove},
      {"caught/production/ana/r", "trash", trash},
      {"caught/production/ana/r", "restore", restore},
      {"caught/production/ana/.trash", "trash", trash},
      {"caught/production/ana/.trash", "let go", let_go},
      {"caught/production/ana/.trash", "restore", restore},
      {"caught/production/ana/.trash/r", "trash", trash},
      {"caught/production/ana/.trash/r", "let go", let_go},
      {"outbox/production/ana", "put", put},
      {"outbox/production/ana", "take", take},
      {"outbox/production", "put", put},
      {"qovi/production/ana", "save", qovi},
      {"qovi/production", "forget all", qovi_forget},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.level) + ": " + c.what);
    // remove_all deletes a link itself and not its target, so the link left by the previous row
    // does no harm here.
    fs::remove_all(data);
    fs::path outside = tmp.path() / "outside";
    fs::remove_all(outside);
    // The same files inside and outside, at every depth a link could stand for.
    for (const fs::path& base : {data / "caught" / "production" / "ana", outside, outside / "ana"}) {
      // The linked level decides where a followed path would end. With caught/production/ana/r
      // linked, r/m1.json becomes outside/m1.json; with caught/production linked, it becomes
      // outside/ana/r/m1.json. Having the file at each of these places keeps a command from
      // failing merely because its file is missing.
      put_file(base / "r" / "m1.json", moment);
      put_file(base / "r" / "m1.jpg", "\xFF\xD8");
      put_file(base / ".trash" / "r" / "m1.json", moment);
      put_file(base / "m1.json", moment);
      put_file(base / "m1.jpg", "\xFF\xD8");
      put_file(base / (oid + ".json"), R"({"id":")" + oid + R"("})");
      put_file(base / "ana" / (oid + ".json"), R"({"id":")" + oid + R"("})");
    }
    put_file(data / "outbox" / "production" / "ana" / (oid + ".json"), R"({"id":")" + oid + R"("})");
    put_file(data / "qovi" / "production" / "ana" / "2025-W02.json", "{}");
    // The real folder has to go first, since a link cannot be created over an existing entry. The
    // parent has to exist, since creating a link makes no folders.
    fs::remove_all(data / c.level);
    fs::create_directories((data / c.level).parent_path());
    fs::create_directory_symlink(outside, data / c.level);
    // Taken once the link is in place, so the comparison covers the command alone.
    const auto before = tree(outside);
    auto r = c.call(scope);
    ASSERT_FALSE(r);
    // The exact text matters: a failure for another reason, such as a missing file, would not show
    // that the link was noticed.
    EXPECT_EQ(r.error(), io_error_text(ELOOP));
    EXPECT_EQ(tree(outside), before);
  }
}

// The listings do not look through a link either.
TEST_F(StoreLinks, ListingsDoNotLookThroughALink) {
  fs::path outside = tmp.path() / "outside";
  put_file(outside / "m1.json", R"({"id":"m1","at":1})");
  put_file(outside / "r" / "m1.json", R"({"id":"m1","at":1})");
  fs::create_directories(data / "caught" / "production" / "ana" / ".trash");
  fs::create_directory_symlink(outside, data / "caught" / "production" / "ana" / "r");
  fs::create_directory_symlink(outside, data / "caught" / "production" / "ana" / ".trash" / "r");
  EXPECT_EQ(caught_list_text(scope, "ana", "r"), "[]");
  EXPECT_EQ(caught_trash_list_text(scope, "ana"), "[]");
  EXPECT_EQ(caught_picture(scope, "ana", "r", "m1"), Json(nullptr));
  EXPECT_EQ(caught_due(scope, "ana"), Json::array());
}

// ---- Folder rules -----------------------------------------------------------------------------------------

TEST(SafeNames, Rule) {
  struct Case {
    std::string name;
    std::string_view allowed;
    bool ok;
  };
  // The rows fix the rule: 1 to 80 characters, ASCII letters and digits without being listed,
  // other characters only if listed. So pd.101 fails with "-" while a.n_a-b passes with "-_.". A
  // leading dot is refused even where dots are listed, but a leading dash passes.
  const Case cases[] = {
      {std::string(80, 'a'), "-", true},
      {std::string(81, 'a'), "-", false},
      {"", "-_.", false},
      {"an\xC3\xA1", "-_.", false},
      {"ana@school.in", "-_.", false},
      {"a/b", "-_.", false},
      {"a\\b", "-_.", false},
      {"a b", "-_.", false},
      {"..", "-_.", false},
      {".ana", "-_.", false},
      {"a.n_a-b", "-_.", true},
      {"Ana.B", "-_.", true},
      {"pd-101", "-", true},
      {"pd.101", "-", false},
      {"pd_101", "-", false},
      {"-lead", "-", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_safe_name(c.name, c.allowed), c.ok) << c.name;
}

}  // namespace

/*
 * Checks the store of caught moments from the outside: each test calls the caught_* functions on a
 * temporary data folder, then compares the files on disk, the returned JSON or the exact error
 * text. The Caught fixture spells out the expected paths by hand, so the folder layout is tested
 * as well as the behaviour. Refusal tests compare a snapshot of the whole temporary folder before
 * and after the call. CaughtIndex adds control over the folder indexes, which outlive a single
 * listing, so it resets them around each test. Its tests depend on file time stamps, so the order
 * of changes, pauses and listings matters. CaughtCommands reaches the same store through the
 * command table.
 */
#include "stores/caught_moments.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <regex>
#include <thread>

#include "core/files.h"
#include "platform/json_compact.h"
#include "stores/record_folder.h"
#include "support/stores.h"

using namespace kelm;
using namespace kelm::testing;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// Puts extra in as it stands, just before the closing brace, so it must begin with its own comma:
// moment("m1", ", \"v\": 1") gives {"id": "m1", "v": 1}. Nothing is escaped, which lets the
// refusal tests pass ids such as "m/1" through unchanged.
std::string moment(std::string_view id, std::string_view extra = "") {
  return "{\"id\": \"" + std::string(id) + "\"" + std::string(extra) + "}";
}

// A JPEG data URL whose bytes begin FF D8.
std::string jpeg_url(std::string_view tail = "kelm") {
  std::string bytes = "\xFF\xD8\xFF\xE0" + std::string(tail);
  return "data:image/jpeg;base64," + encode_base64_standard(bytes);
}

// Fixture that joins the paths itself instead of asking the caught_*_dir functions. A change to
// the layout on disk therefore fails here even if the store stays consistent with itself.
class Caught : public StoreTest {
 protected:
  fs::path room(std::string_view r, std::string_view user = "ana") { return data / "caught" / "production" / user / r; }
  // The Trash lies inside the person's folder, beside the rooms, with one subfolder per room. That
  // is why ".trash" must be refused as a room name, and why room(".trash") / "r" is the same path
  // as trash("r").
  fs::path trash(std::string_view r, std::string_view user = "ana") {
    return data / "caught" / "production" / user / ".trash" / r;
  }
};

// ---- Base64 reader -------------------------------------------------------------------------------------------

TEST(Base64Reader, DecodesCanonicalTextAndNamesEveryFault) {
  // The expected result holds either the decoded bytes or the exact fault text, so one comparison
  // covers both outcomes.
  struct Case {
    std::string in;
    std::expected<std::string, std::string> out;
  };
  // The faults have an order of precedence. "QUJDR" and "QUJD\n" are both five characters long,
  // but the second reports its bad symbol, so symbols are judged before the length. The last
  // symbol must also leave its unused bits zero: "QQ==" is accepted because Q is 010000, while
  // "QR==" is refused because R is 010001 and the low four bits belong to no byte. In "QUJ=" the J
  // is 001001, and its low two bits are the spare ones.
  const Case cases[] = {
      {"", ""},
      {"QQ==", "A"},
      {"QUI=", "AB"},
      {"QUJD", "ABC"},
      {"QUJDRA==", "ABCD"},
      {"QQ", std::unexpected("Invalid padding")},
      {"QQ=", std::unexpected("Invalid padding")},
      {"QUJDRA", std::unexpected("Invalid padding")},
      {"QUJDR", std::unexpected("Invalid input length: 5")},
      {"Q", std::unexpected("Invalid input length: 1")},
      {"QUJD\n", std::unexpected("Invalid symbol 10, offset 4.")},
      {"QUJD=", std::unexpected("Invalid symbol 61, offset 4.")},
      {"Q===", std::unexpected("Invalid symbol 61, offset 1.")},
      {"====", std::unexpected("Invalid symbol 61, offset 0.")},
      {"QQ=A", std::unexpected("Invalid symbol 61, offset 2.")},
      {"QQ==QQ==", std::unexpected("Invalid symbol 61, offset 2.")},
      {"@QUJ", std::unexpected("Invalid symbol 64, offset 0.")},
      {"QU-DQUJD", std::unexpected("Invalid symbol 45, offset 2.")},
      {"QUJD QUJD", std::unexpected("Invalid symbol 32, offset 4.")},
      {"QR==", std::unexpected("Invalid last symbol 82, offset 1.")},
      {"QUJ=", std::unexpected("Invalid last symbol 74, offset 2.")},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_base64_standard(c.in), c.out) << c.in;
}

// Grows the input by one byte a round, from 0 to 39 bytes, so each of the three padding cases
// comes up many times.
TEST(Base64Reader, RoundTripsEveryLength) {
  std::string bytes;
  for (int n = 0; n < 40; ++n) {
    EXPECT_EQ(decode_base64_standard(encode_base64_standard(bytes)), bytes) << n;
    // The cast keeps the low eight bits, so the values wrap: 200, 237, then 274 becomes 18. Bytes
    // above 127 are included, which would show up a mistake with signed characters.
    bytes.push_back(static_cast<char>(n * 37 + 200));
  }
  // The three bytes split into the six-bit values 63, 61, 35 and 63, which are "/9j/". The picture
  // tests rely on this prefix when they build long base64 by hand.
  EXPECT_EQ(encode_base64_standard("\xFF\xD8\xFF"), "/9j/");
}

// ---- Names and folders ---------------------------------------------------------------------------------------

TEST(MomentIds, Rule) {
  // An id has 2 to 40 characters: the longest one here is "m" and 39 digits, and the last refused
  // one below has one digit more. After the leading m, lower-case letters, digits and hyphens are
  // accepted.
  for (std::string_view ok : {"m1", "m1719000000000-0a9z", "mm", "m123456789012345678901234567890123456789"})
    EXPECT_TRUE(is_moment_id(ok)) << ok;
  for (std::string_view bad :
       {"", "m", "M1", "x1", "mA", "m_1", "m.1", "m/1", "m1234567890123456789012345678901234567890"})
    EXPECT_FALSE(is_moment_id(bad)) << bad;
}

// Fixes which fault is named when several apply, since callers see the text. The room resolver
// says "not a course room" for a bad person or environment too. The Trash resolver names a bad
// person as such, but judges the room first, so ".ana" with ".trash" is still "not a course room".
TEST_F(Caught, FolderResolversAndTheirOrder) {
  StoreScope none{std::nullopt, "production"};
  StoreScope bad_env{data, "prod_1"};
  // Dots, underscores and hyphens are fine inside a person's name; it is the leading dot that is
  // refused below. Names beginning with a dot would mix with the store's own .trash and
  // .sets.json.
  EXPECT_EQ(caught_user_dir(scope, "ana.b_c-d").value(), data / "caught" / "production" / "ana.b_c-d");
  EXPECT_EQ(caught_room_dir(scope, "ana", "_notes").value(), room("_notes"));
  EXPECT_EQ(caught_trash_dir(scope, "ana", "pd-101").value(), trash("pd-101"));
  EXPECT_EQ(caught_user_dir(scope, ".ana").error(), "not a person here");
  EXPECT_EQ(caught_room_dir(scope, ".ana", "r").error(), "not a course room");
  EXPECT_EQ(caught_room_dir(bad_env, "ana", "r").error(), "not a course room");
  EXPECT_EQ(caught_trash_dir(scope, ".ana", "r").error(), "not a person here");
  EXPECT_EQ(caught_trash_dir(scope, ".ana", ".trash").error(), "not a course room");
  // Names are judged before the data folder.
  EXPECT_EQ(caught_user_dir(none, "a/b").error(), "not a person here");
  EXPECT_EQ(caught_room_dir(none, "ana", "_Notes").error(), "not a course room");
  EXPECT_EQ(caught_user_dir(none, "ana").error(), "no data folder");
  EXPECT_EQ(caught_room_dir(none, "ana", "r").error(), "no data folder");
  // "_notes" is accepted as a whole word and not as a pattern: a different case, an added digit or
  // an underscore elsewhere is refused.
  for (std::string_view r : {"_Notes", "_notes1", "notes_", ".trash", "a.b", "a_b", "", ".."})
    EXPECT_FALSE(is_room_name(r)) << r;
  EXPECT_TRUE(is_room_name("_notes"));
  EXPECT_TRUE(is_room_name("PD-101"));
}

// ---- caught_save ---------------------------------------------------------------------------------------------

TEST_F(Caught, SaveStoresTheRecordByteForByteAndThePicture) {
  // The odd spacing, the unsorted keys, the number 2.50 and a "trashed" field would all change if
  // the record were parsed and written again, so equality shows that saving keeps the text as
  // sent.
  const std::string json = "{ \"v\":1,\n  \"id\" : \"m1-a\", \"zeta\": [1, 2.50], \"trashed\": 3 }";
  ASSERT_TRUE(caught_save(scope, "ana", "pd-101", "m1-a", json, jpeg_url()));
  EXPECT_EQ(slurp(room("pd-101") / "m1-a.json"), json);
  EXPECT_EQ(slurp(room("pd-101") / "m1-a.jpg"), "\xFF\xD8\xFF\xE0kelm");
  EXPECT_EQ(caught_picture(scope, "ana", "pd-101", "m1-a"), Json(jpeg_url()));
  // Saving again without a picture keeps the picture.
  ASSERT_TRUE(caught_save(scope, "ana", "pd-101", "m1-a", moment("m1-a"), std::nullopt));
  EXPECT_EQ(slurp(room("pd-101") / "m1-a.json"), moment("m1-a"));
  EXPECT_EQ(caught_picture(scope, "ana", "pd-101", "m1-a"), Json(jpeg_url()));
  // A note saves without a picture; a two-character id and a record of exactly 64 KiB are accepted.
  ASSERT_TRUE(caught_save(scope, "ana", "_notes", "m2", moment("m2"), std::nullopt));
  std::string big = moment("m3", ", \"w\": \"");
  // Takes off the closing brace so that the string opened by "w" stays open. The next line fills
  // it with x and keeps two characters back for the closing quote and brace, which brings the
  // record to kMomentLimit exactly.
  big.pop_back();
  big += std::string(kMomentLimit - big.size() - 2, 'x') + "\"}";
  ASSERT_EQ(big.size(), kMomentLimit);
  ASSERT_TRUE(caught_save(scope, "ana", "_notes", "m3", big, std::nullopt));
  EXPECT_EQ(slurp(room("_notes") / "m3.json"), big);
}

TEST_F(Caught, SaveAcceptsThePictureLimitAndTheReaderJudgesTheLastCharacters) {
  // 11,184,812 characters: the largest canonical text within the limit.
  std::string b64 = "/9j/" + std::string(kPictureBase64Limit - 2 - 4, 'A');
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m1", moment("m1"), "data:image/jpeg;base64," + b64));
  // Every four characters decode to three bytes, so 11,184,812 characters give 8,388,609 bytes. No
  // padding is needed, because that length divides by four.
  EXPECT_EQ(fs::file_size(room("r") / "m1.jpg"), (kPictureBase64Limit - 2) / 4 * 3);
  // 11,184,814 characters pass the size check and reach the base64 reader.
  std::string at_limit = "/9j/" + std::string(kPictureBase64Limit - 4, 'A');
  EXPECT_EQ(caught_save(scope, "ana", "r", "m2", moment("m2"), "data:image/jpeg;base64," + at_limit).error(),
            "Invalid padding");
}

// One refused save. In picture, {} means that no picture was sent, while "" means that an empty
// one was; the two rows for notes depend on this difference, since a note refuses even an empty
// picture.
struct Refusal {
  const char* what;
  std::string user, room, id, json;
  std::optional<std::string> picture;
  std::string error;
};

// Runs each refusal against a folder that already holds m1 with a picture, so a refused save that
// overwrote the record, dropped the picture or made a folder would be noticed.
TEST_F(Caught, SaveRefusalsChangeNothing) {
  ASSERT_TRUE(caught_save(scope, "ana", "pd-101", "m1", moment("m1"), jpeg_url()));
  // Blanks only, so this is not JSON either. The expected error is the one about size, which shows
  // that the size is judged before the text is parsed.
  const std::string big(kMomentLimit + 1, ' ');
  const std::string deep = "{\"id\":\"m1\",\"x\":" + std::string(200, '[') + std::string(200, ']') + "}";
  const std::string png = "data:image/png;base64," + encode_base64_standard("\x89PNG....");
  // Right first bytes but nothing after them, which is still refused as no JPEG. One more
  // character after "/9j/" is enough to reach the base64 reader, as the row with the line break
  // shows.
  const std::string three = "data:image/jpeg;base64," + encode_base64_standard("\xFF\xD8\xFF");
  // The decoded bytes would not begin like a JPEG, yet the expected error is about size: the limit
  // is judged before the content.
  const std::string huge = "data:image/jpeg;base64," + std::string(kPictureBase64Limit + 1, 'A');
  const std::vector<Refusal> cases = {
      {"id of 41", "ana", "pd-101", "m" + std::string(40, '1'), moment("m" + std::string(40, '1')), {}, "not a moment"},
      {"upper-case id", "ana", "pd-101", "mA1", moment("mA1"), {}, "not a moment"},
      {"id without m", "ana", "pd-101", "x1", moment("x1"), {}, "not a moment"},
      {"id '..'", "ana", "pd-101", "..", moment(".."), {}, "not a moment"},
      {"id with /", "ana", "pd-101", "m/1", moment("m/1"), {}, "not a moment"},
      {"record over 64 KiB", "ana", "pd-101", "m1", big, {}, "this moment is too large to keep"},
      {"not JSON", "ana", "pd-101", "m1", "{id: m1}", {}, "not a moment"},
      {"JSON array", "ana", "pd-101", "m1", "[\"m1\"]", {}, "not a moment"},
      {"JSON string", "ana", "pd-101", "m1", "\"m1\"", {}, "not a moment"},
      {"object then more", "ana", "pd-101", "m1", moment("m1") + " x", {}, "not a moment"},
      {"id differs", "ana", "pd-101", "m1", moment("m2"), {}, "not a moment"},
      {"id other case", "ana", "pd-101", "m1", moment("M1"), {}, "not a moment"},
      {"id a number", "ana", "pd-101", "m1", "{\"id\":1}", {}, "not a moment"},
      {"no id", "ana", "pd-101", "m1", "{}", {}, "not a moment"},
      {"nested too deep", "ana", "pd-101", "m1", deep, {}, "not a moment"},
      {"note with a picture", "ana", "_notes", "m1", moment("m1"), jpeg_url(), "a note has no picture"},
      {"note with an empty picture", "ana", "_notes", "m1", moment("m1"), "", "a note has no picture"},
      {"room ..", "ana", "..", "m1", moment("m1"), {}, "not a course room"},
      {"room with /", "ana", "a/b", "m1", moment("m1"), {}, "not a course room"},
      {"room .trash", "ana", ".trash", "m1", moment("m1"), {}, "not a course room"},
      {"room _Notes", "ana", "_Notes", "m1", moment("m1"), {}, "not a course room"},
      {"room of 81", "ana", std::string(81, 'r'), "m1", moment("m1"), {}, "not a course room"},
      {"user ..", "..", "pd-101", "m1", moment("m1"), {}, "not a course room"},
      {"user with /", "a/b", "pd-101", "m1", moment("m1"), {}, "not a course room"},
      {"user with a leading dot", ".ana", "pd-101", "m1", moment("m1"), {}, "not a course room"},
      {"user of 81", std::string(81, 'u'), "pd-101", "m1", moment("m1"), {}, "not a course room"},
      {"user with @", "ana@school", "pd-101", "m1", moment("m1"), {}, "not a course room"},
      {"user with an accent", "an\xC3\xA1", "pd-101", "m1", moment("m1"), {}, "not a course room"},
      {"empty user", "", "pd-101", "m1", moment("m1"), {}, "not a course room"},
      {"PNG picture", "ana", "pd-101", "m1", moment("m1"), png, "the picture must be a JPEG"},
      {"short data URL", "ana", "pd-101", "m1", moment("m1"), "data:image/jpeg;base64", "the picture must be a JPEG"},
      {"three bytes FF D8 FF", "ana", "pd-101", "m1", moment("m1"), three, "the picture must be a JPEG"},
      {"picture over the limit", "ana", "pd-101", "m1", moment("m1"), huge, "the picture is too large"},
      {"malformed base64", "ana", "pd-101", "m1", moment("m1"), "data:image/jpeg;base64,/9j/@AAA",
       "Invalid symbol 64, offset 4."},
      {"base64 with a line break", "ana", "pd-101", "m1", moment("m1"), "data:image/jpeg;base64,/9j/\n",
       "Invalid symbol 10, offset 4."},
      // A refused picture in a new room leaves no room folder behind.
      {"bad picture in a new room", "ana", "new-room", "m1", moment("m1"), png, "the picture must be a JPEG"},
  };
  for (const auto& c : cases) {
    auto before = tree(tmp.path());
    auto r = caught_save(scope, c.user, c.room, c.id, c.json, c.picture);
    // Has to stop the test on failure and not just record it, because reading error() from a
    // result that holds a value is undefined behaviour.
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
    EXPECT_EQ(tree(tmp.path()), before) << c.what;
  }
  StoreScope none{std::nullopt, "production"};
  EXPECT_EQ(caught_save(none, "ana", "r", "m1", moment("m1"), std::nullopt).error(), "no data folder");
}

// ---- caught_list, caught_picture, caught_remove -----------------------------------------------------------

// The list's text is what the strict reader's value of each record writes, byte for byte.
TEST_F(Caught, ListTextMatchesTheReadersValue) {
  // Wrapped in an object, this nests 130 levels deep, while the row with 127 arrays nests 128.
  // Deep records are checked on both counts against whatever the reader itself decides.
  const std::string deep = std::string(129, '[') + std::string(129, ']');
  const std::string cases[] = {
      R"({"b":1,"a":2,"b":3})",
      R"({"k\u0065y":"x","key":"y","k\"q":"\/\b\f\n\r\t\u0001\u00e9\ud83d\ude00"})",
      R"({"n":[-0,0,-5,18446744073709551615,18446744073709551616,-9223372036854775809,1E5,1e-400,0.1]})",
      R"({"t":true,"f":false,"z":null,"e":{},"a":[],"s":"\u007f"})",
      "{\"a\":" + deep + "}",
      "{\"a\":" + std::string(127, '[') + std::string(127, ']') + "}",
      R"({"a":1e999})",
      "{\"a\":\"\xC3\"}",
      R"( {"a" : [ 1 , { "c":1,"b":2 } ] } )",
  };
  for (const auto& text : cases) {
    // Each case starts from an empty room, so no record or remembered state of the case before can
    // answer for it.
    fs::remove_all(room("t"));
    put_file(room("t") / "m1.json", text);
    auto tree = parse_json_text(text);
    // The expected text is worked out from parse_json_text and not written in the table. A record
    // that the reader refuses, or that is not an object, has to drop out and leave "[]"; an
    // accepted one has to come out exactly as dump() writes it, whatever that does to repeated
    // keys and large numbers.
    std::string expected = tree && tree->is_object() ? "[" + tree->dump() + "]" : "[]";
    EXPECT_EQ(caught_list_text(scope, "ana", "t"), expected) << text;
  }
}

// Records are sorted by a numeric "at", highest first, and written again with sorted keys. Those
// whose "at" is missing or is text stay in the list but come after the numbered ones.
TEST_F(Caught, ListIsNewestFirstReEncodedAndSkipsWhatIsNotAMoment) {
  put_file(room("r") / "m-old.json", R"({"id":"m-old","at":5})");
  put_file(room("r") / "m-new.json", R"({ "zz": {"b": 1, "a": [2.5, 3, -0.0, 1e300]}, "at": 7.5, "id": "m-new" })");
  put_file(room("r") / "m-no-at.json", R"({"id":"m-no-at"})");
  put_file(room("r") / "m-text-at.json", R"({"id":"m-text-at","at":"9"})");
  put_file(room("r") / "m-array.json", R"(["m-array"])");
  put_file(room("r") / "m-broken.json", R"({"id":)");
  // This record and the next have valid JSON but file names that are no moment ids. Their "at" of
  // 99 would put them at the top if they were let in, as it would the temporary file further down.
  put_file(room("r") / "M1.json", R"({"id":"M1","at":99})");
  put_file(room("r") / "m.json", R"({"id":"m","at":99})");
  put_file(room("r") / "m-old.jpg", "\xFF\xD8");
  put_file(room("r") / ".m-x.json.1-0.tmp", R"({"id":"m-x","at":99})");
  // A folder with a record's name must be passed over without spoiling the rest of the list.
  fs::create_directories(room("r") / "m-folder.json");
  Json list = caught_list(scope, "ana", "r");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].dump(), R"({"at":7.5,"id":"m-new","zz":{"a":[2.5,3,-0.0,1e+300],"b":1}})");
  EXPECT_EQ(list[1].dump(), R"({"at":5,"id":"m-old"})");
  // The order of the two records without a numeric "at" is left open, so the test only asks that
  // both come last. One of them holds the text "9" and the other has no "at" at all.
  EXPECT_EQ(list[2]["at"].is_number(), false);
  EXPECT_EQ(list[3]["at"].is_number(), false);
  // Unused and refused rooms list as empty.
  EXPECT_EQ(caught_list(scope, "ana", "never"), Json::array());
  EXPECT_EQ(caught_list(scope, "ana", "../r"), Json::array());
  EXPECT_EQ(caught_list(scope, ".ana", "r"), Json::array());
}

// Bad names are treated differently by the two calls: asking for a picture answers null, while
// removing reports an error. Removing a moment that isn't there, or from a room never used,
// succeeds, so a repeated removal does no harm.
TEST_F(Caught, PictureAndRemove) {
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m1", moment("m1"), jpeg_url()));
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m2", moment("m2"), std::nullopt));
  EXPECT_EQ(caught_picture(scope, "ana", "r", "m2"), Json(nullptr));
  EXPECT_EQ(caught_picture(scope, "ana", "r", "M1"), Json(nullptr));
  EXPECT_EQ(caught_picture(scope, "ana", "../r", "m1"), Json(nullptr));
  EXPECT_EQ(caught_picture(scope, ".ana", "r", "m1"), Json(nullptr));
  ASSERT_TRUE(caught_remove(scope, "ana", "r", "m1"));
  EXPECT_FALSE(fs::exists(room("r") / "m1.json"));
  EXPECT_FALSE(fs::exists(room("r") / "m1.jpg"));
  ASSERT_TRUE(caught_remove(scope, "ana", "r", "m2"));
  ASSERT_TRUE(caught_remove(scope, "ana", "r", "m9"));
  ASSERT_TRUE(caught_remove(scope, "ana", "never", "m9"));
  EXPECT_EQ(caught_remove(scope, "ana", "r", "x").error(), "not a moment");
  EXPECT_EQ(caught_remove(scope, "ana", "a/b", "m1").error(), "not a course room");
  EXPECT_EQ(caught_remove(scope, "a/b", "r", "m1").error(), "not a course room");
  EXPECT_TRUE(fs::exists(room("r")));  // folders are never removed
}

// ---- Trash ----------------------------------------------------------------------------------------------------

TEST_F(Caught, TrashAndRestoreMoveBothFilesAndStampAsAFloat) {
  // The keys are out of order and spaced on purpose. Unlike a save, a move to the Trash parses the
  // record and writes it again, and the nested object shows that sorting goes all the way down.
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m1", R"({ "id": "m1", "b": 1, "a": {"y": 2, "x": 1} })", jpeg_url()));
  ASSERT_TRUE(caught_trash(scope, "ana", "r", "m1"));
  EXPECT_FALSE(fs::exists(room("r") / "m1.json"));
  EXPECT_FALSE(fs::exists(room("r") / "m1.jpg"));
  std::string stored = slurp(trash("r") / "m1.json");
  // The stamp has to be written with ".0". A plain integer would read back as another JSON number
  // type and fail the is_number_float check on the listing below.
  EXPECT_TRUE(std::regex_match(stored, std::regex(R"(\{"a":\{"x":1,"y":2\},"b":1,"id":"m1","trashed":\d{13}\.0\})")))
      << stored;
  EXPECT_EQ(caught_trash_picture(scope, "ana", "r", "m1"), Json(jpeg_url()));
  EXPECT_EQ(caught_list(scope, "ana", "r"), Json::array());
  Json listed = caught_trash_list(scope, "ana");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["room"], "r");
  EXPECT_TRUE(listed[0]["trashed"].is_number_float());
  // A second trash finds nothing and leaves the first stamp.
  EXPECT_EQ(caught_trash(scope, "ana", "r", "m1").error(), "that moment is not there");
  EXPECT_EQ(slurp(trash("r") / "m1.json"), stored);
  ASSERT_TRUE(caught_restore(scope, "ana", "r", "m1"));
  // Restoring takes the stamp out but does not bring back the original spacing or key order, since
  // those were lost when the record was written into the Trash.
  EXPECT_EQ(slurp(room("r") / "m1.json"), R"({"a":{"x":1,"y":2},"b":1,"id":"m1"})");
  EXPECT_EQ(slurp(room("r") / "m1.jpg"), "\xFF\xD8\xFF\xE0kelm");
  EXPECT_FALSE(fs::exists(trash("r") / "m1.json"));
  EXPECT_EQ(caught_restore(scope, "ana", "r", "m1").error(), "that moment is not in the Trash");
}

// Saving, trashing and saving again leaves one m1 in the room and another in the Trash. Either
// move would then have to overwrite the other moment, so both are refused. The two records and
// pictures differ, so the snapshot would show a swap.
TEST_F(Caught, NameTakenInTheTargetRefusesTheMoveAndChangesNothing) {
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m1", moment("m1"), jpeg_url()));
  ASSERT_TRUE(caught_trash(scope, "ana", "r", "m1"));
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m1", moment("m1", ", \"again\": true"), jpeg_url("2")));
  auto before = tree(tmp.path());
  EXPECT_EQ(caught_trash(scope, "ana", "r", "m1").error(), "a moment with that name is already there");
  EXPECT_EQ(caught_restore(scope, "ana", "r", "m1").error(), "a moment with that name is already there");
  EXPECT_EQ(tree(tmp.path()), before);
}

// Covers records that the store would not have written itself. Trashing needs an object to put the
// stamp in, so "[3,1]" is refused there, while restoring accepts any valid JSON and only removes a
// stamp if there is one.
TEST_F(Caught, NotesRecordsWithoutStampAndRecordsThatAreNoObjects) {
  ASSERT_TRUE(caught_save(scope, "ana", "_notes", "m1", moment("m1"), std::nullopt));
  ASSERT_TRUE(caught_trash(scope, "ana", "_notes", "m1"));
  EXPECT_TRUE(fs::exists(trash("_notes") / "m1.json"));
  EXPECT_EQ(caught_trash_picture(scope, "ana", "_notes", "m1"), Json(nullptr));
  // A Trash record without a stamp, and one that is JSON but no object, both come back.
  put_file(trash("r") / "m2.json", R"({"id":"m2"})");
  put_file(trash("r") / "m3.json", R"([3, 1])");
  ASSERT_TRUE(caught_restore(scope, "ana", "r", "m2"));
  ASSERT_TRUE(caught_restore(scope, "ana", "r", "m3"));
  EXPECT_EQ(slurp(room("r") / "m3.json"), "[3,1]");
  // The same non-object in a room cannot be trashed, nor a broken record restored.
  auto before = tree(tmp.path());
  EXPECT_EQ(caught_trash(scope, "ana", "r", "m3").error(), "not a moment");
  put_file(trash("r") / "m4.json", "{");
  // Taken after the broken m4 is put in place, so the comparison covers the restore alone.
  before = tree(tmp.path());
  EXPECT_EQ(caught_restore(scope, "ana", "r", "m4").error(), "not a moment");
  EXPECT_EQ(tree(tmp.path()), before);
}

// Starts with m1 in the room and m2 in the Trash, so that each refused call has a real moment it
// could have harmed.
TEST_F(Caught, TrashRefusals) {
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m1", moment("m1"), jpeg_url()));
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m2", moment("m2"), std::nullopt));
  ASSERT_TRUE(caught_trash(scope, "ana", "r", "m2"));
  StoreScope none{std::nullopt, "production"};
  // Holds each call as a closure, so that trash, restore and let go can share one loop even though
  // they differ in function and scope. The closures refer to scope and none, which both outlive
  // the table.
  struct Case {
    const char* what;
    std::function<std::expected<void, std::string>()> run;
    std::string error;
  };
  // The texts follow the folder each call resolves: trashing answers like caught_room_dir, where a
  // bad person is "not a course room", while restoring and letting go answer like
  // caught_trash_dir. The row with both ".ana" and ".trash" shows that the room is judged before
  // the person.
  const std::vector<Case> cases = {
      {"trash bad id", [&] { return caught_trash(scope, "ana", "r", "m_1"); }, "not a moment"},
      {"trash bad room", [&] { return caught_trash(scope, "ana", "r/..", "m1"); }, "not a course room"},
      {"trash bad user", [&] { return caught_trash(scope, "../x", "r", "m1"); }, "not a course room"},
      {"trash no data folder", [&] { return caught_trash(none, "ana", "r", "m1"); }, "no data folder"},
      {"trash missing", [&] { return caught_trash(scope, "ana", "r", "m9"); }, "that moment is not there"},
      {"restore bad id", [&] { return caught_restore(scope, "ana", "r", "M2"); }, "not a moment"},
      {"restore bad room", [&] { return caught_restore(scope, ".ana", ".trash", "m2"); }, "not a course room"},
      {"restore bad user", [&] { return caught_restore(scope, ".ana", "r", "m2"); }, "not a person here"},
      {"restore no data folder", [&] { return caught_restore(none, "ana", "r", "m2"); }, "no data folder"},
      {"restore missing", [&] { return caught_restore(scope, "ana", "r", "m9"); }, "that moment is not in the Trash"},
      {"let go bad id", [&] { return caught_let_go(scope, "ana", "r", "m"); }, "not a moment"},
      {"let go bad user", [&] { return caught_let_go(scope, "a b", "r", "m2"); }, "not a person here"},
      {"let go bad room", [&] { return caught_let_go(scope, "ana", "..", "m2"); }, "not a course room"},
  };
  for (const auto& c : cases) {
    auto before = tree(tmp.path());
    auto r = c.run();
    ASSERT_FALSE(r) << c.what;
    EXPECT_EQ(r.error(), c.error) << c.what;
    EXPECT_EQ(tree(tmp.path()), before) << c.what;
  }
  // Letting go of a moment that is not in the Trash succeeds, whereas restoring it is an error.
  // Once m2 is deleted, the room's Trash folder stays.
  ASSERT_TRUE(caught_let_go(scope, "ana", "r", "m9"));
  ASSERT_TRUE(caught_let_go(scope, "ana", "r", "m2"));
  EXPECT_FALSE(fs::exists(trash("r") / "m2.json"));
  EXPECT_TRUE(fs::exists(trash("r")));
}

// Four of the planted files count: m2 with stamp 30, m1 with 10, then m3 and m4 in either order,
// because a missing stamp and the text "40" are no numbers. The "room" field is set from the
// folder, so "elsewhere" becomes "r1".
TEST_F(Caught, TrashListSortsByStampAndSetsTheRoom) {
  put_file(trash("r1") / "m1.json", R"({"id":"m1","trashed":10.0,"room":"elsewhere"})");
  put_file(trash("r2") / "m2.json", R"({"id":"m2","trashed":30})");
  put_file(trash("r2") / "m3.json", R"({"id":"m3"})");
  put_file(trash("r2") / "m4.json", R"({"id":"m4","trashed":"40"})");
  put_file(trash("r2") / "m5.jpg", "\xFF\xD8");
  put_file(trash("r2") / "notes.txt", "x");
  // "r_x" is no room name, so the whole folder is left out, and so is the stray file lying
  // directly in .trash. Their stamps of 50 and 60 would put them first if they were listed.
  put_file(trash("r_x") / "m6.json", R"({"id":"m6","trashed":50})");
  put_file(data / "caught" / "production" / "ana" / ".trash" / "stray.json", R"({"id":"m7","trashed":60})");
  Json list = caught_trash_list(scope, "ana");
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0]["id"], "m2");
  EXPECT_EQ(list[1]["id"], "m1");
  EXPECT_EQ(list[1]["room"], "r1");
  EXPECT_EQ(list[2]["trashed"].is_number(), false);
  EXPECT_EQ(list[3]["trashed"].is_number(), false);
  EXPECT_EQ(caught_trash_list(scope, ".ana"), Json::array());
  EXPECT_EQ(caught_trash_list(scope, "bob"), Json::array());
  EXPECT_EQ(caught_trash_picture(scope, "ana", "r_x", "m6"), Json(nullptr));
}

// ---- Sets ------------------------------------------------------------------------------------------------------

TEST_F(Caught, SetsAreKeptAsSent) {
  EXPECT_EQ(caught_sets(scope, "ana"), Json(nullptr));
  ASSERT_TRUE(caught_sets_save(scope, "ana", "{}"));
  // The answer is a JSON string that holds the saved text, not the parsed object. That is how
  // spacing and line breaks survive the round trip.
  EXPECT_EQ(caught_sets(scope, "ana"), Json("{}"));
  // Names a moment that does not exist, which shows that the items of a set are not checked
  // against the rooms.
  const std::string spaced = "{ \"v\": 1,\n \"sets\": [ {\"items\": [{\"room\":\"gone\",\"id\":\"m9\"}]} ] }\n";
  ASSERT_TRUE(caught_sets_save(scope, "ana", spaced));
  EXPECT_EQ(caught_sets(scope, "ana"), Json(spaced));
  // The opening {"pad":" has 8 characters and the closing quote and brace have 2, so kSetsLimit -
  // 10 letters fill the text to the limit exactly.
  std::string exact = "{\"pad\":\"" + std::string(kSetsLimit - 10, 'x') + "\"}";
  ASSERT_EQ(exact.size(), kSetsLimit);
  ASSERT_TRUE(caught_sets_save(scope, "ana", exact));
  EXPECT_EQ(slurp(data / "caught" / "production" / "ana" / ".sets.json"), exact);
}

// Saving is strict, reading is not. A save must be a JSON object within the size limit, with the
// size judged first, as the all-blank row shows. Reading returns whatever text the file holds,
// even "not json", and answers null only where the person is refused or the bytes are not valid
// UTF-8.
TEST_F(Caught, SetsRefusalsAndUnreadableFiles) {
  ASSERT_TRUE(caught_sets_save(scope, "ana", "{\"v\":1}"));
  StoreScope none{std::nullopt, "production"};
  struct Case {
    std::string user, json, error;
    const StoreScope* where;
  };
  const std::vector<Case> cases = {
      {"ana", std::string(kSetsLimit + 1, ' '), "these sets are too large to keep", &scope},
      {"ana", "[]", "not a list of sets", &scope},
      {"ana", "null", "not a list of sets", &scope},
      {"ana", "5", "not a list of sets", &scope},
      {"ana", "{} x", "not a list of sets", &scope},
      {"ana", "sets", "not a list of sets", &scope},
      {".ana", "{}", "not a person here", &scope},
      {"", "{}", "not a person here", &scope},
      {std::string(81, 'a'), "{}", "not a person here", &scope},
      {"a/b", "{}", "not a person here", &scope},
      {"ana", "{}", "no data folder", &none},
  };
  for (const auto& c : cases) {
    auto before = tree(tmp.path());
    auto r = caught_sets_save(*c.where, c.user, c.json);
    // Only the first 20 characters go into the message, since one of the cases is longer than
    // kSetsLimit.
    ASSERT_FALSE(r) << c.json.substr(0, 20);
    EXPECT_EQ(r.error(), c.error) << c.json.substr(0, 20);
    EXPECT_EQ(tree(tmp.path()), before);
  }
  for (std::string_view user : {".ana", "", "a/b"}) EXPECT_EQ(caught_sets(scope, user), Json(nullptr));
  put_file(data / "caught" / "production" / "bob" / ".sets.json", "\xFF\xFE{}");
  EXPECT_EQ(caught_sets(scope, "bob"), Json(nullptr));
  put_file(data / "caught" / "production" / "cy" / ".sets.json", "not json");
  EXPECT_EQ(caught_sets(scope, "cy"), Json("not json"));
}

// ---- Due moments -----------------------------------------------------------------------------------------------

TEST_F(Caught, DueListsMomentsWithAComeBackText) {
  // A moment is due when kept.back is a string, even an empty one, so m1, m2 and m6 count. A null
  // back, a null kept or no kept at all does not. No date is compared here: whatever text is there
  // is passed on.
  EXPECT_EQ(caught_due(scope, "ana"), Json::array());
  put_file(room("r") / "m1.json",
           R"({"id":"m1","at":1,"courseTitle":"Form","words":"w","place":{"title":"T"},"kept":{"back":"2025-03-01"}})");
  put_file(room("r") / "m2.json", R"({"id":"m2","at":2,"kept":{"back":""}})");
  put_file(room("r") / "m3.json", R"({"id":"m3","at":3,"kept":{"back":null}})");
  put_file(room("r") / "m4.json", R"({"id":"m4","at":4,"kept":null})");
  put_file(room("r") / "m5.json", R"({"id":"m5","at":5})");
  // Fields of an unexpected type do not drop the moment. The number 7 is copied as the course
  // title, while a place that is text has no title inside it and gives null.
  put_file(room("_notes") / "m6.json", R"({"id":"m6","courseTitle":7,"place":"x","kept":{"back":"2025-01-01"}})");
  put_file(trash("r") / "m7.json", R"({"id":"m7","kept":{"back":"2025-01-01"}})");
  put_file(data / "caught" / "production" / "bob" / "r" / "m8.json", R"({"id":"m8","kept":{"back":"2025-01-01"}})");
  Json due = caught_due(scope, "ana");
  ASSERT_EQ(due.size(), 3u);
  // Keyed by id because the order of the due list is not promised.
  std::map<std::string, std::string> by_id;
  for (const auto& d : due) by_id[d["id"].get<std::string>()] = d.dump();
  EXPECT_EQ(by_id["m1"], R"({"back":"2025-03-01","courseTitle":"Form","id":"m1","room":"r","title":"T","words":"w"})");
  EXPECT_EQ(by_id["m2"], R"({"back":"","courseTitle":null,"id":"m2","room":"r","title":null,"words":null})");
  EXPECT_EQ(by_id["m6"],
            R"({"back":"2025-01-01","courseTitle":7,"id":"m6","room":"_notes","title":null,"words":null})");
  EXPECT_EQ(caught_due(scope, ".ana"), Json::array());
  EXPECT_EQ(caught_due(StoreScope{std::nullopt, "production"}, "ana"), Json::array());
}

// ---- The lock ----------------------------------------------------------------------------------------------------

TEST_F(Caught, WritersWaitForTheLockAndAFailedHolderLeavesItUsable) {
  // The exception leaves the scope while the lock is held, and unwinding releases it. If it stayed
  // locked, taking it again after the block would hang the test.
  try {
    std::lock_guard hold(store_lock<CaughtStore>());
    throw std::runtime_error("a writer failed");
  } catch (const std::runtime_error&) {
  }
  std::unique_lock hold(store_lock<CaughtStore>());
  std::thread writer([&] { ASSERT_TRUE(caught_save(scope, "ana", "r", "m1", moment("m1"), std::nullopt)); });
  // Gives the writer time to reach the lock. If the thread starts late, the check that follows
  // still passes, so a slow machine can't cause a false failure here.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(fs::exists(room("r") / "m1.json"));
  // Readers take no lock.
  EXPECT_EQ(caught_list(scope, "ana", "r"), Json::array());
  // Must come before join(): the writer can't finish while this thread holds the lock, so joining
  // first would wait for ever.
  hold.unlock();
  writer.join();
  EXPECT_EQ(slurp(room("r") / "m1.json"), moment("m1"));
}

// ---- Remembered listings -------------------------------------------------------------------------------------

// The lists are answered from an index of each folder; these show that it never answers other than the files.
class CaughtIndex : public Caught {
 protected:
  // Indexes remembered from an earlier test would change the read counts, so they are dropped
  // before each test starts.
  void SetUp() override {
    Caught::SetUp();
    forget_folder_indexes();
  }
  void TearDown() override {
    // settle() sets this time to zero through a free function, so it would outlast the fixture.
    // Putting it back keeps later tests from treating fresh stamps as settled.
    set_folder_index_settle_time(std::chrono::seconds(2));
    forget_folder_indexes();
    Caught::TearDown();
  }
  // Lets every stamp made so far count as settled without waiting seconds: the test waits instead for the
  // file system's coarse clock to move on, before the next listing and before the next change.
  void settle() {
    // The empty braces give a zero duration. It stays in force until TearDown, so after the first
    // settle() in a test the later calls matter only for their pause.
    set_folder_index_settle_time({});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // A running total, not a count per listing. Callers take it before and after and use the
  // difference.
  static std::uint64_t files_read() { return folder_listing_counts().files_read; }
  // The room's list, with how many record files it read; the next change comes a tick later.
  std::pair<Json, std::uint64_t> list(std::string_view r = "r") {
    auto before = files_read();
    Json l = caught_list(scope, "ana", r);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return {l, files_read() - before};
  }
  // Shortens a list to entries such as "m1@9", or "m4@s4" for a record with room "s", so that
  // order and content are compared together. Every record must have "at", because a const lookup
  // does not add a missing key.
  static std::vector<std::string> ids(const Json& list) {
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.value("id", "?") + "@" + m.value("room", "") + m["at"].dump());
    return out;
  }
};

TEST_F(CaughtIndex, ReadsOnlyWhatChangedAndAnswersAsTheFilesSay) {
  put_file(room("r") / "m1.json", R"({"id":"m1","at":1})");
  put_file(room("r") / "m2.json", R"({"id":"m2","at":2})");
  put_file(room("r") / "m3.json", R"({ "id" : "m3", "at" : 3 })");
  put_file(room("r") / "m-array.json", "[1]");
  fs::create_directories(room("r") / "m-folder.json");
  settle();
  auto [first, read1] = list();
  EXPECT_EQ(ids(first), (std::vector<std::string>{"m3@3", "m2@2", "m1@1"}));
  // Three good records, the array and the folder named like a record: entries that never reach the
  // list are still tried once. The next listing reads none of them again, so the failures are
  // remembered too.
  EXPECT_EQ(read1, 5u);
  auto from_index = folder_listing_counts().from_index;
  auto [again, read2] = list();
  EXPECT_EQ(again, first);
  EXPECT_EQ(read2, 0u);
  EXPECT_EQ(folder_listing_counts().from_index, from_index + 1);

  // Each change is seen, and only the changed record is read again.
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m1", R"({"id":"m1","at":9})", std::nullopt));
  settle();
  auto [saved, read3] = list();
  EXPECT_EQ(ids(saved), (std::vector<std::string>{"m1@9", "m3@3", "m2@2"}));
  EXPECT_EQ(read3, 1u);
  ASSERT_TRUE(caught_remove(scope, "ana", "r", "m2"));
  ASSERT_TRUE(write_file_atomically(room("r") / "m-array.json", R"({"id":"m-array","at":5})"));
  settle();
  auto [changed, read4] = list();
  EXPECT_EQ(ids(changed), (std::vector<std::string>{"m1@9", "m-array@5", "m3@3"}));
  // Two things changed, but only m-array.json had to be read. The removed m2 just drops out, and
  // m-array now appears because its new content is an object.
  EXPECT_EQ(read4, 1u);

  // The Trash keeps an index per room too.
  ASSERT_TRUE(caught_trash(scope, "ana", "r", "m3"));
  ASSERT_TRUE(caught_save(scope, "ana", "s", "m4", R"({"id":"m4","at":4})", std::nullopt));
  ASSERT_TRUE(caught_trash(scope, "ana", "s", "m4"));
  settle();
  EXPECT_EQ(ids(list().first), (std::vector<std::string>{"m1@9", "m-array@5"}));
  Json trashed = caught_trash_list(scope, "ana");
  ASSERT_EQ(trashed.size(), 2u);
  EXPECT_EQ(caught_trash_list(scope, "ana"), trashed);
  // Moves the clock on between the Trash listings and the restore, so the folder's stamp is sure
  // to differ from the one the index noted.
  settle();
  ASSERT_TRUE(caught_restore(scope, "ana", "r", "m3"));
  settle();
  Json left = caught_trash_list(scope, "ana");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]["id"], "m4");
  EXPECT_EQ(left[0]["room"], "s");
  EXPECT_EQ(ids(list().first), (std::vector<std::string>{"m1@9", "m-array@5", "m3@3"}));
}

// Another program may rewrite a record in place, which leaves the folder's own stamp as it was: the list still
// says what the files hold, also on the first listing after a start.
TEST_F(CaughtIndex, ARecordRewrittenInPlaceIsSeen) {
  scope.cache = tmp.path() / "cache";
  put_file(room("r") / "m1.json", R"({"id":"m1","at":1})");
  put_file(room("r") / "m2.json", R"({"id":"m2","at":2})");
  put_file((room(".trash") / "r") / "m3.json", R"({"id":"m3","at":3,"trashed":3})");
  settle();
  list();
  caught_trash_list(scope, "ana");
  settle();
  // The old content is overwritten from the start and never cut short, so a new text must be at
  // least as long as the old or a tail of it would remain. Here the lengths are equal, so the file
  // size gives no hint of the change. Leaving the lambda closes the file and flushes the write.
  auto rewrite = [](const fs::path& p, std::string_view text) {
    std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);  // in place: no new file, no rename
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
  };
  rewrite(room("r") / "m1.json", R"({"id":"m1","at":7})");
  rewrite((room(".trash") / "r") / "m3.json", R"({"id":"m3","at":3,"trashed":8})");
  settle();
  EXPECT_EQ(ids(list().first), (std::vector<std::string>{"m1@7", "m2@2"}));
  EXPECT_EQ(caught_trash_list(scope, "ana")[0]["trashed"], 8);

  settle();
  // These changes come after the last listing, so any index kept in the cache folder still has the
  // old values for m2 and m3. The first listing after the start has to notice that and not repeat
  // what it loaded.
  rewrite(room("r") / "m2.json", R"({"id":"m2","at":9})");
  rewrite((room(".trash") / "r") / "m3.json", R"({"id":"m3","at":3,"trashed":5})");
  settle();
  forget_folder_indexes();  // a start: the indexes come from the cache folder
  EXPECT_EQ(ids(list().first), (std::vector<std::string>{"m2@9", "m1@7"}));
  EXPECT_EQ(caught_trash_list(scope, "ana")[0]["trashed"], 5);
}

// A large room's records are looked at in shares; a record rewritten in place in any share is read again,
// and only those.
TEST_F(CaughtIndex, EveryShareOfALargeRoomIsChecked) {
  constexpr int kCount = 5000;
  // Starting at 10000 gives all names the same length, from m10000 to m14999.
  auto name = [](int i) { return "m" + std::to_string(10000 + i); };
  for (int i = 0; i < kCount; ++i)
    put_file(room("r") / (name(i) + ".json"), R"({"id":")" + name(i) + R"(","at":)" + std::to_string(1000 + i) + "}");
  settle();
  EXPECT_EQ(list().second, static_cast<std::size_t>(kCount));
  settle();
  // The first and last records and two in between, spread out so that a part of the room that is
  // not checked would leave one of them stale.
  const std::vector<int> touched = {0, 1300, 2600, kCount - 1};
  for (int i : touched) {
    std::fstream f(room("r") / (name(i) + ".json"), std::ios::in | std::ios::out | std::ios::binary);
    // The new "at" has four digits like the old one, which an overwrite in place needs. For 1300
    // it goes from 2300 to 9300, and the highest untouched value is 5998, so the four rewritten
    // records must lead the list.
    std::string text = R"({"id":")" + name(i) + R"(","at":)" + std::to_string(9000 + i % 1000) + "}";
    f.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  settle();
  auto [l, read] = list();
  EXPECT_EQ(read, touched.size());
  ASSERT_EQ(l.size(), static_cast<std::size_t>(kCount));
  const std::vector<std::string> all = ids(l);
  std::vector<std::string> top(all.begin(), all.begin() + 4);
  EXPECT_EQ(top, (std::vector<std::string>{name(kCount - 1) + "@9999", name(2600) + "@9600", name(1300) + "@9300",
                                           name(0) + "@9000"}));
}

// settle() is left out here on purpose, so all stamps are still fresh when the folder is listed.
TEST_F(CaughtIndex, FreshStampsAreNotTrusted) {
  // Changes made within one tick of the file system's clock can leave a folder's stamp as it was, so a folder
  // changed in the last moments is looked at file by file, and a record changed in them is read again.
  put_file(room("r") / "m1.json", R"({"id":"m1","at":1})");
  put_file(room("r") / "m2.json", R"({"id":"m2","at":2})");
  EXPECT_EQ(list().second, 2u);
  put_file(room("r") / "m1.json", R"({"id":"m1","at":7})");  // in place, the same size
  auto [l, read] = list();
  // Only m1 was changed, but m2 is just as fresh and is read again as well.
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(ids(l), (std::vector<std::string>{"m1@7", "m2@2"}));
  auto saved = folder_listing_counts().index_saved;
  scope.cache = tmp.path() / "cache";
  list();
  EXPECT_EQ(folder_listing_counts().index_saved, saved) << "an unsettled index is not kept";
}

TEST_F(CaughtIndex, TheCacheFolderServesTheFirstListingAfterAStart) {
  scope.cache = tmp.path() / "cache";
  for (int i = 1; i <= 3; ++i)
    put_file(room("r") / ("m" + std::to_string(i) + ".json"),
             R"({"id":"m)" + std::to_string(i) + R"(","at":)" + std::to_string(i) + "}");
  put_file(room("s") / "m9.json", R"({"id":"m9","at":9})");
  settle();
  auto [first, read1] = list();
  EXPECT_EQ(read1, 3u);
  EXPECT_EQ(list("s").second, 1u);
  // One index file per listed folder, so two after listing "r" and "s". The directory order is not
  // fixed, so files[0] may belong to either room.
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(*scope.cache)) files.push_back(e.path());
  ASSERT_EQ(files.size(), 2u);

  forget_folder_indexes();
  // Listing "r" loads one index and not both, so a stored index is fetched when its own folder is
  // first listed.
  auto loaded = folder_listing_counts().index_loaded;
  auto [restarted, read2] = list();
  EXPECT_EQ(restarted, first);
  EXPECT_EQ(read2, 0u);
  EXPECT_EQ(folder_listing_counts().index_loaded, loaded + 1);

  // A damaged index, or one of another folder under this folder's name, is not used.
  Json second = list("s").first;
  for (const auto& f : files) {
    const std::string bytes = slurp(f);
    // Four kinds of damage are tried on each file: one bit changed in the middle, the last byte
    // missing, an empty file, and the intact index of the other room.
    std::string flipped = bytes;
    flipped[flipped.size() / 2] ^= 1;
    const std::string other = slurp(f == files[0] ? files[1] : files[0]);
    for (const auto& damaged : {flipped, bytes.substr(0, bytes.size() - 1), std::string(), other}) {
      put_file(f, damaged);
      // Without this the answer would come from memory and the damaged file would never be looked
      // at.
      forget_folder_indexes();
      auto [r, read_r] = list("r");
      auto [s, read_s] = list("s");
      EXPECT_EQ(r, first);
      EXPECT_EQ(s, second);
      // Correct lists alone would not prove much, because the damage might not affect the result.
      // At least one record read shows that the index was rejected. The reads are added up because
      // the test does not know which room the file serves.
      EXPECT_GE(read_r + read_s, 1u) << "a damaged index was taken as good";
      // Puts the intact bytes back, so each kind of damage is tried by itself.
      put_file(f, bytes);
    }
  }
}

// Listings running beside a writer share the indexes; once the writer is done, the list is the files'.
TEST_F(CaughtIndex, ListingsBesideAWriter) {
  scope.cache = tmp.path() / "cache";
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) {
      // Two hundred saves go round 20 ids, so each moment is written ten times and the last round
      // gives m0 to m19 the values 180 to 199.
      std::string id = "m" + std::to_string(i % 20);
      ASSERT_TRUE(
          caught_save(scope, "ana", "r", id, R"({"id":")" + id + R"(","at":)" + std::to_string(i) + "}", std::nullopt));
    }
    done = true;
  });
  std::vector<std::thread> readers;
  for (int t = 0; t < 3; ++t)
    readers.emplace_back([&] {
      while (!done) ASSERT_LE(caught_list(scope, "ana", "r").size(), 20u);
    });
  // The readers run until the writer sets done, so the writer is joined first. They may see a room
  // that is only partly filled, which is why they check just the upper bound of 20.
  writer.join();
  for (auto& r : readers) r.join();
  Json l = caught_list(scope, "ana", "r");
  ASSERT_EQ(l.size(), 20u);
  // Newest first, the values run from 199 down to 180. No settle() comes before this listing, so
  // it has to be right even though the stamps are fresh.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(l[i]["at"], 199 - i);
}

// ---- Crash safety ---------------------------------------------------------------------------------------------

// A writer killed at any moment leaves every record and picture whole: the old one or the new one.
TEST_F(Caught, SaveSurvivesKillAtAnyPoint) {
  // Old and new differ in both letter and length, so a file that is cut short or mixed from the
  // two equals neither. The 60,000 letters still fit within the 64 KiB allowed for a record.
  const std::string old_record = moment("m1", ", \"v\": \"" + std::string(40000, 'o') + "\"");
  const std::string new_record = moment("m1", ", \"v\": \"" + std::string(60000, 'n') + "\"");
  const std::string old_picture = jpeg_url(std::string(300000, 'o'));
  const std::string new_picture = jpeg_url(std::string(500000, 'n'));
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m1", old_record, old_picture));
  // The picture bytes are taken from disk after an undisturbed save, once for each version, so the
  // later checks compare file with file.
  const std::string old_bytes = slurp(room("r") / "m1.jpg");
  ASSERT_TRUE(caught_save(scope, "ana", "r", "m1", new_record, new_picture));
  const std::string new_bytes = slurp(room("r") / "m1.jpg");
  // Ends after 150 rounds or three seconds, whichever comes first, so a slow disk shortens the
  // test and doesn't stall it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int round = 1; round <= 150 && std::chrono::steady_clock::now() < deadline; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child saves in turn for ever and ends only by being killed. It must never leave this
    // loop, or a second process would carry on with the rest of the test.
    if (pid == 0) {
      for (;;) {
        (void)caught_save(scope, "ana", "r", "m1", old_record, old_picture);
        (void)caught_save(scope, "ana", "r", "m1", new_record, new_picture);
      }
    }
    // Spreads the kill over different points of a save: the wait lies between 300 and 15,299
    // microseconds. Round 1 waits 8,219, and round 2 wraps round to 838 + 300 = 1,138.
    usleep(static_cast<useconds_t>(300 + (round * 7919) % 15000));
    kill(pid, SIGKILL);
    // Reaps the child and makes sure that it is gone before the files are read; otherwise it might
    // still be writing during the checks.
    waitpid(pid, nullptr, 0);
    std::string record = slurp(room("r") / "m1.json");
    std::string picture = slurp(room("r") / "m1.jpg");
    ASSERT_TRUE(record == old_record || record == new_record) << "round " << round << " size " << record.size();
    // Record and picture are judged separately. They are two files, so a kill between the two
    // writes may leave the new version of one beside the old version of the other.
    ASSERT_TRUE(picture == old_bytes || picture == new_bytes) << "round " << round << " size " << picture.size();
    // Whatever else an interrupted save leaves in the folder, it must not show up as a second
    // moment.
    ASSERT_EQ(caught_list(scope, "ana", "r").size(), 1u);
  }
}

// ---- Commands -----------------------------------------------------------------------------------------------

class CaughtCommands : public Caught {
 protected:
  // The commands are registered once with the fixture's sources. The tests change env and
  // signed_in afterwards, which works only if the commands ask those sources on each call.
  void SetUp() override {
    Caught::SetUp();
    register_caught_commands(table, sources());
  }
  Commands table;
};

TEST_F(CaughtCommands, ArgumentsAnswersAndTheEnvironment) {
  EXPECT_EQ(run_command(table, "caught_list", {{"room", "r"}}).error(),
            "invalid args `user` for command `caught_list`: command caught_list missing required key user");
  // A picture of the wrong type is refused while the arguments are read, whereas null or no
  // picture at all means a save without one. Only the start of the message is compared, so the
  // rest of the wording is left open.
  auto bad_picture = run_command(
      table, "caught_save", {{"user", "ana"}, {"room", "r"}, {"id", "m1"}, {"json", moment("m1")}, {"picture", 5}});
  EXPECT_TRUE(bad_picture.error().starts_with("invalid args `picture` for command `caught_save`: invalid type:"));
  EXPECT_EQ(*run_command(table, "caught_save",
                         {{"user", "ana"}, {"room", "r"}, {"id", "m1"}, {"json", moment("m1")}, {"picture", nullptr}}),
            Json(nullptr));
  EXPECT_EQ(*run_command(table, "caught_save", {{"user", "ana"}, {"room", "r"}, {"id", "m2"}, {"json", moment("m2")}}),
            Json(nullptr));
  // A refusal by the store comes out as the command's error with the same text. A save that
  // succeeds has nothing to return and answers JSON null.
  EXPECT_EQ(run_command(table, "caught_save", {{"user", "ana"}, {"room", "r"}, {"id", "m3"}, {"json", "[]"}}).error(),
            "not a moment");
  EXPECT_EQ(run_command(table, "caught_list", {{"user", "ana"}, {"room", "r"}})->size(), 2u);
  EXPECT_EQ(*run_command(table, "caught_sets", {{"user", "ana"}}), Json(nullptr));
  EXPECT_TRUE(fs::exists(room("r") / "m1.json"));
  // The environment comes from the source the commands were handed.
  env = "dev";
  EXPECT_EQ(*run_command(table, "caught_save", {{"user", "ana"}, {"room", "r"}, {"id", "m4"}, {"json", moment("m4")}}),
            Json(nullptr));
  EXPECT_TRUE(fs::exists(data / "caught" / "dev" / "ana" / "r" / "m4.json"));
  // Just m4: the moments saved under the first environment lie in another folder and stay out of
  // this list.
  EXPECT_EQ(run_command(table, "caught_list", {{"user", "ana"}, {"room", "r"}})->size(), 1u);
}

// caught_due takes no user argument; the person comes from the sign-in source. While nobody is
// signed in the command fails with "signed-out", and a sign-in that can't be read passes its own
// error through. Bob has no moments and gets an empty list, not an error.
TEST_F(CaughtCommands, DueActsForTheSignedInPerson) {
  put_file(room("r") / "m1.json", R"({"id":"m1","kept":{"back":"2025-03-01"}})");
  EXPECT_EQ(run_command(table, "caught_due", Json::object()).error(), "signed-out");
  signed_in = fail("the sign-in is not a JWT");
  EXPECT_EQ(run_command(table, "caught_due", Json::object()).error(), "the sign-in is not a JWT");
  signed_in = "ana";
  EXPECT_EQ(run_command(table, "caught_due", Json::object())->size(), 1u);
  signed_in = "bob";
  EXPECT_EQ(*run_command(table, "caught_due", Json::object()), Json::array());
}

}  // namespace

/*
 * Keeps small JSON records, each with an optional JPEG beside it under the same id, in one folder
 * per environment, user and room, and moves them to and from a Trash kept in the user's folder. A
 * change takes the store lock, tests the names, builds the folder path and only then touches files
 * below the app's data folder. Listings and picture reads take no lock here and turn a refused
 * name into an empty list or null, where changes answer with an error text. Pictures travel as
 * base64 data URLs, so a strict decoder and its matching encoder live here too. The last part
 * binds all of this to named commands.
 */
#include "stores/caught_moments.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "core/files.h"
#include "platform/json_compact.h"
#include "stores/record_folder.h"
#include "platform/try.h"

namespace kelm {
namespace fs = std::filesystem;

// Every writer of the caught store holds it for all of its file work. A writer that throws releases it on
// the way out, so the next one goes on.

namespace {

constexpr std::string_view kNotAMoment = "not a moment";
constexpr std::string_view kNotACourseRoom = "not a course room";
// Tested and cut off when a picture is saved, and put back by picture_url when it is read, so both
// directions must use the same text.
constexpr std::string_view kJpegPrefix = "data:image/jpeg;base64,";

// Every file of the store lies below the app's data folder and is reached without following links there.
std::optional<std::string> read_beneath(const StoreScope& s, const fs::path& p) {
  // Dereferences app_data without a test, so a caller must first have got its path from one of the
  // folder functions, which fail when there is no data folder. A missing file and an unreadable
  // one both come back as nullopt.
  auto bytes = read_file_bytes_beneath(*s.app_data, p);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

// Record and picture are tied together by the id in their file names alone; nothing written here
// into the record says whether a picture exists.
std::string json_name(std::string_view id) {
  return std::string(id) + ".json";
}
std::string jpg_name(std::string_view id) {
  return std::string(id) + ".jpg";
}

// The stem of "<moment id>.json", or empty.
std::string_view moment_stem(std::string_view name) {
  // "m-1.json" gives "m-1", while ".sets.json" gives empty because its stem does not start with
  // 'm'. The result is a view into the name passed in, so that name must outlive it.
  if (!name.ends_with(".json")) return {};
  std::string_view stem = name.substr(0, name.size() - 5);
  return is_moment_id(stem) ? stem : std::string_view{};
}

Json picture_url(const std::optional<std::string>& bytes) {
  if (!bytes) return Json(nullptr);
  return Json(std::string(kJpegPrefix) + encode_base64_standard(*bytes));
}

}  // namespace

// The id becomes a file name, so the allowed set has no dot, slash or upper-case letter: an id
// cannot step out of its folder, nor clash with another that differs only in case. "m1" passes;
// "m" alone is too short.
bool is_moment_id(std::string_view id) {
  if (id.size() < 2 || id.size() > 40 || id.front() != 'm') return false;
  for (char ch : id)
    if (!((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '-')) return false;
  return true;
}

// The notes room is accepted by direct comparison, without asking is_safe_name; other names have
// to pass that test.
bool is_room_name(std::string_view room) {
  return room == kNotesRoom || is_safe_name(room, "-");
}

// ---- Folders ----------------------------------------------------------------------------------------------

std::optional<fs::path> caught_root_dir(const StoreScope& s) {
  if (!s.app_data) return std::nullopt;
  return *s.app_data / "caught";
}

// Success means that app_data is set, which is what lets callers write *s.app_data without testing
// it again. The names are tested first, so a bad name is reported as such even when there is no
// data folder.
PathOr caught_user_dir(const StoreScope& s, std::string_view user) {
  if (!is_safe_env_id(s.env) || !is_safe_user_name(user)) return fail(kNotAPersonHere);
  if (!s.app_data) return fail(kNoDataFolder);
  return *s.app_data / "caught" / s.env / user;
}

// A bad environment, user or room gives the same text here. Keep the app_data test, since callers
// dereference it after a success.
PathOr caught_room_dir(const StoreScope& s, std::string_view user, std::string_view room) {
  if (!is_safe_env_id(s.env) || !is_safe_user_name(user) || !is_room_name(room)) return fail(kNotACourseRoom);
  if (!s.app_data) return fail(kNoDataFolder);
  return *s.app_data / "caught" / s.env / user / room;
}

// Trash folders sit beside the rooms and keep the room's name, so the room given to trash a moment
// is also the one that finds it again for a restore. A bad user is reported by caught_user_dir,
// with a different text from the one caught_room_dir gives.
PathOr caught_trash_dir(const StoreScope& s, std::string_view user, std::string_view room) {
  if (!is_room_name(room)) return fail(kNotACourseRoom);
  auto person = TRY(caught_user_dir(s, user));
  return person / ".trash" / room;
}

// ---- Base64 -----------------------------------------------------------------------------------------------

namespace {

// Real symbol values run from 0 to 63, so 0xFF cannot be mistaken for one.
constexpr std::uint8_t kInvalid = 0xFF;

// Runs at compile time and maps 'A' to 0 and '/' to 63. '=' stays invalid, so the decoder has to
// look for padding before it asks the table.
constexpr std::array<std::uint8_t, 256> decode_table() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = kInvalid;
  constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (std::size_t i = 0; i < alphabet.size(); ++i)
    t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
  return t;
}
constexpr auto kDecode = decode_table();

// The byte is printed as a decimal number: a line feed at offset 8 reads "Invalid symbol 10,
// offset 8."
std::string invalid_symbol(std::size_t offset, unsigned char byte) {
  return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

}  // namespace

// The texts name the offending byte's value and offset exactly as the page's error reports expect them.
std::expected<std::string, std::string> decode_base64_standard(std::string_view text) {
  // Strict decoding: full quads go through a fast loop, and the last 1 to 4 bytes are handled
  // apart because only they may hold padding. Missing padding, misplaced padding and leftover bits
  // are all refused, so each byte string has exactly one accepted text.
  const std::size_t n = text.size();
  const std::size_t rem = n % 4;
  auto byte_at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // A single stray last byte (a line break, say) is named as such rather than as a bad length.
  if (rem == 1 && byte_at(n - 1) != '=' && kDecode[byte_at(n - 1)] == kInvalid)
    return std::unexpected(invalid_symbol(n - 1, byte_at(n - 1)));
  // Every whole quad but the last, which may hold padding.
  std::size_t body = n - rem;
  // With 8 bytes, body is 4 and the last quad is left for the tail; with 6 bytes, body is 4 and
  // the tail has 2. Empty text gives 0, and both loops are skipped.
  body = rem == 0 ? (body >= 4 ? body - 4 : 0) : body;
  std::string out;
  out.reserve(n / 4 * 3 + 3);
  for (std::size_t i = 0; i < body; i += 4) {
    std::uint32_t quad = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      std::uint8_t m = kDecode[byte_at(i + k)];
      // An '=' in this part also ends here, because the table holds it as invalid.
      if (m == kInvalid) return std::unexpected(invalid_symbol(i + k, byte_at(i + k)));
      quad = (quad << 6) | m;
    }
    // Four 6-bit values make 24 bits; each cast keeps the low 8 bits of the shifted value, giving
    // three bytes from high to low.
    out.push_back(static_cast<char>(quad >> 16));
    out.push_back(static_cast<char>(quad >> 8));
    out.push_back(static_cast<char>(quad));
  }
  // The last 1 to 4 bytes.
  std::array<std::uint32_t, 4> morsels{};
  std::size_t count = 0, padding = 0, first_padding = 0;
  unsigned char last_symbol = 0;
  for (std::size_t k = 0; body + k < n; ++k) {
    unsigned char b = byte_at(body + k);
    if (b == '=') {
      // One symbol carries only 6 bits, less than a byte, so padding cannot begin before the third
      // place of a quad.
      if (k < 2) return std::unexpected(invalid_symbol(body + k, b));
      if (padding == 0) first_padding = k;
      ++padding;
      continue;
    }
    // A symbol after padding puts the blame on the first '=', not on the symbol: "TW=u" gives
    // "Invalid symbol 61, offset 2."
    if (padding > 0) return std::unexpected(invalid_symbol(body + first_padding, '='));
    last_symbol = b;
    std::uint8_t m = kDecode[b];
    if (m == kInvalid) return std::unexpected(invalid_symbol(body + k, b));
    morsels[count++] = m;
  }
  // Five good symbols leave one alone in the tail and give "Invalid input length: 5". The test of
  // n lets empty text pass and decode to an empty string.
  if (n != 0 && count < 2) return std::unexpected("Invalid input length: " + std::to_string(body + count));
  // "TWE" has three symbols and no '=', so it is refused; "TWE=" adds up to four.
  if ((padding + count) % 4 != 0) return fail("Invalid padding");
  // 2, 3 or 4 symbols give 1, 2 or 3 bytes. The mask shift is therefore at most 24, below the 32
  // at which shifting a 32-bit value is undefined.
  const std::size_t bytes = count * 6 / 8;
  // Packs the symbols against the top of 32 bits. The morsels are unsigned 32-bit values so that a
  // shift by 26 cannot overflow a signed int.
  std::uint32_t num = (morsels[0] << 26) | (morsels[1] << 20) | (morsels[2] << 14) | (morsels[3] << 8);
  const std::uint32_t mask = ~std::uint32_t{0} >> (bytes * 8);
  // Bits below the last whole byte must be zero. "TWE=" passes and gives "Ma"; in "TWF=" the 'F'
  // (5) leaves a low bit set, and the answer is "Invalid last symbol 70, offset 2."
  if ((num & mask) != 0)
    return std::unexpected("Invalid last symbol " + std::to_string(last_symbol) + ", offset " +
                           std::to_string(body + count - 1) + ".");
  for (std::size_t k = 0; k < bytes; ++k) {
    out.push_back(static_cast<char>(num >> 24));
    num <<= 8;
  }
  return out;
}

std::string encode_base64_standard(std::string_view bytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // The step through unsigned char matters: where char is signed, a byte of 0x80 or more would
  // otherwise be sign-extended and spoil its neighbours in the group.
  auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(alphabet[(v >> 6) & 63]);
    out.push_back(alphabet[v & 63]);
  }
  // One byte left gives two symbols and "==", two give three symbols and "=": "M" becomes "TQ==".
  // The unused bits are zero, as the decoder demands.
  if (std::size_t left = bytes.size() - i; left > 0) {
    std::uint32_t v = at(i) << 16;
    if (left == 2) v |= at(i + 1) << 8;
    out.push_back(alphabet[(v >> 18) & 63]);
    out.push_back(alphabet[(v >> 12) & 63]);
    out.push_back(left == 2 ? alphabet[(v >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

// ---- Moments ----------------------------------------------------------------------------------------------

std::vector<Json> read_moments(const fs::path& root, const fs::path& room_dir) {
  std::vector<Json> out;
  OpenFolder room(root, room_dir);
  std::string buffer;
  for (const auto& entry : room.entries()) {
    // Other names, unreadable files, broken JSON and values that are not objects are passed over
    // one by one, so a single bad file does not hide the rest of the room.
    if (moment_stem(entry.name).empty()) continue;
    auto text = room.read(entry, buffer);
    if (!text) continue;
    auto v = parse_json_text(*text);
    if (!v || !v->is_object()) continue;
    out.push_back(std::move(*v));
  }
  sort_by_number_member(out, "at", true);
  return out;
}

// Tests everything it can before the first write. The picture is written before the record because
// listings go by the record: if the picture fails, no new record points to a moment without it.
// The JSON is stored as the text received, not as a reprint of the parsed value.
std::expected<void, std::string> caught_save(const StoreScope& s, std::string_view user, std::string_view room,
                                             std::string_view id, std::string_view json,
                                             const std::optional<std::string>& picture) {
  std::lock_guard hold(store_lock<CaughtStore>());
  if (!is_moment_id(id)) return fail(kNotAMoment);
  if (json.size() > kMomentLimit) return fail("this moment is too large to keep");
  auto record = parse_json_text(json);
  if (!record || !record->is_object()) return fail(kNotAMoment);
  // The id inside the record must equal the one that names the file, since readers such as
  // caught_due hand out the inner id and later calls look up the file by it.
  auto own_id = record->find("id");
  if (own_id == record->end() || !own_id->is_string() || own_id->get_ref<const std::string&>() != id)
    return fail(kNotAMoment);
  if (room == kNotesRoom && picture) return fail("a note has no picture");
  auto dir = TRY(caught_room_dir(s, user, room));
  // The picture is checked and decoded before the room folder is made, so a refused one leaves no trace.
  std::optional<std::string> jpeg;
  if (picture) {
    if (picture->size() < kJpegPrefix.size() || !picture->starts_with(kJpegPrefix))
      return fail("the picture must be a JPEG");
    std::string_view b64 = std::string_view(*picture).substr(kJpegPrefix.size());
    // Measured on the encoded text, so an oversized picture is turned away before any decoding
    // work.
    if (b64.size() > kPictureBase64Limit) return fail("the picture is too large");
    auto bytes = TRY(decode_base64_standard(b64));
    // 0xFF 0xD8 is the marker that opens a JPEG. Only these two bytes and a minimum length are
    // tested; the rest of the image is not parsed.
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
        static_cast<unsigned char>(bytes[1]) != 0xD8)
      return fail("the picture must be a JPEG");
    jpeg = std::move(bytes);
  }
  if (jpeg) {
    TRY(write_file_beneath(*s.app_data, dir / jpg_name(id), *jpeg));
  }
  return write_file_beneath(*s.app_data, dir / json_name(id), json);
}

namespace {

bool is_moment_file_name(std::string_view name) {
  return !moment_stem(name).empty();
}

// A refused name adds nothing to the list, so the caller gets an empty listing and no error.
void list_room(CompactJsonList& list, const StoreScope& s, std::string_view user, std::string_view room) {
  if (auto dir = caught_room_dir(s, user, room))
    list_record_folder(list, *dir, is_moment_file_name, "at", {}, {}, s.cache, s.app_data);
}

// Every Trash room's records, each with its room.
void list_trash(CompactJsonList& list, const StoreScope& s, const fs::path& person) {
  fs::path trash = person / ".trash";
  for (const auto& room : OpenFolder(*s.app_data, trash).entries()) {
    if (!is_room_name(room.name)) continue;
    // Passes "trashed" where a room listing passes "at", and supplies the folder's name as "room",
    // since the room is known here from the folder.
    list_record_folder(list, trash / room.name, is_moment_file_name, "trashed", "room", room.name, s.cache, s.app_data);
  }
}

}  // namespace

std::string caught_list_text(const StoreScope& s, std::string_view user, std::string_view room) {
  CompactJsonList list;
  list_room(list, s, user, room);
  return list.finish(true);
}

OrderedJson caught_list_answer(const StoreScope& s, std::string_view user, std::string_view room) {
  CompactJsonList list;
  list_room(list, s, user, room);
  return list.finish_answer(true);
}

// Built by parsing the text listing, so its entries and their order come from the same code path
// as caught_list_text.
Json caught_list(const StoreScope& s, std::string_view user, std::string_view room) {
  return Json::parse(caught_list_text(s, user, room));
}

// A bad id, a refused name and a missing or unreadable picture all give null, so a caller cannot
// tell them apart.
Json caught_picture(const StoreScope& s, std::string_view user, std::string_view room, std::string_view id) {
  if (!is_moment_id(id)) return Json(nullptr);
  auto dir = caught_room_dir(s, user, room);
  if (!dir) return Json(nullptr);
  return picture_url(read_beneath(s, *dir / jpg_name(id)));
}

// The record goes first: if removing the picture then fails, the moment has already left the
// listings, which look only at record files.
std::expected<void, std::string> caught_remove(const StoreScope& s, std::string_view user, std::string_view room,
                                               std::string_view id) {
  std::lock_guard hold(store_lock<CaughtStore>());
  if (!is_moment_id(id)) return fail(kNotAMoment);
  auto dir = TRY(caught_room_dir(s, user, room));
  TRY(remove_file_beneath(*s.app_data, dir / json_name(id)));
  return remove_file_beneath(*s.app_data, dir / jpg_name(id));
}

// ---- Trash ------------------------------------------------------------------------------------------------

namespace {

// Moves a moment between a room and its Trash room, picture first, then the record (written anew), then the
// old record; a failure part-way leaves a state that the same call repeated finishes or refuses cleanly.
std::expected<void, std::string> move_moment(const StoreScope& s, const fs::path& source, const fs::path& target,
                                             std::string_view id, const Json& record) {
  const fs::path& root = *s.app_data;
  if (!path_exists(s, source / json_name(id))) return fail("that moment is not there");
  // Keeps a move from overwriting: a moment saved again under an id that also lies in the Trash
  // blocks the restore of the older one.
  if (path_exists(s, target / json_name(id))) return fail("a moment with that name is already there");
  TRY(make_folders_beneath(root, target));
  // The picture is optional, and it may already have moved in an earlier try that failed before
  // the record was written. Skipping it when absent lets the repeated call carry on from there.
  if (path_exists(s, source / jpg_name(id))) {
    if (auto moved = rename_beneath(root, source / jpg_name(id), target / jpg_name(id)); !moved)
      return std::unexpected(io_error_text(moved.error()));
  }
  // Written rather than renamed because the record has changed: its "trashed" member was just
  // added or erased. The old record is removed last, so a failed write still leaves one copy.
  TRY(write_file_beneath(root, target / json_name(id), record.dump()));
  return remove_file_beneath(root, source / json_name(id));
}

// A record read whole: "<missing>" when it is not there, the system's text when it cannot be read (a link in
// the way).
std::expected<std::string, std::string> read_record(const StoreScope& s, const fs::path& path,
                                                    std::string_view missing) {
  auto bytes = read_file_bytes_beneath(*s.app_data, path);
  if (bytes) return std::move(*bytes);
  if (bytes.error() == ENOENT) return fail(missing);
  return std::unexpected(io_error_text(bytes.error()));
}

}  // namespace

// Stamps the record with the current time under "trashed", the member the Trash listing is given,
// then moves it. The lock spans both the read and the move, so another writer of this store cannot
// change the record in between.
std::expected<void, std::string> caught_trash(const StoreScope& s, std::string_view user, std::string_view room,
                                              std::string_view id) {
  std::lock_guard hold(store_lock<CaughtStore>());
  if (!is_moment_id(id)) return fail(kNotAMoment);
  auto dir = TRY(caught_room_dir(s, user, room));
  auto text = TRY(read_record(s, dir / json_name(id), "that moment is not there"));
  auto record = parse_json_text(text);
  if (!record || !record->is_object()) return fail(kNotAMoment);
  (*record)["trashed"] = now_ms(s);
  auto trash = TRY(caught_trash_dir(s, user, room));
  return move_moment(s, dir, trash, id, *record);
}

// The reverse of caught_trash: source and target change places and the "trashed" stamp is taken
// off, so the record returns to its room without it.
std::expected<void, std::string> caught_restore(const StoreScope& s, std::string_view user, std::string_view room,
                                                std::string_view id) {
  std::lock_guard hold(store_lock<CaughtStore>());
  if (!is_moment_id(id)) return fail(kNotAMoment);
  auto trash = TRY(caught_trash_dir(s, user, room));
  auto text = TRY(read_record(s, trash / json_name(id), "that moment is not in the Trash"));
  auto record = parse_json_text(text);
  if (!record) return fail(kNotAMoment);
  // The erase needs an object. A record holding some other JSON value is still moved back, with
  // its value unchanged.
  if (record->is_object()) record->erase("trashed");
  auto dir = TRY(caught_room_dir(s, user, room));
  return move_moment(s, trash, dir, id, *record);
}

// Looks only in the Trash, so a moment that still lies in its room is not touched. As in
// caught_remove, the record goes before the picture.
std::expected<void, std::string> caught_let_go(const StoreScope& s, std::string_view user, std::string_view room,
                                               std::string_view id) {
  std::lock_guard hold(store_lock<CaughtStore>());
  if (!is_moment_id(id)) return fail(kNotAMoment);
  auto trash = TRY(caught_trash_dir(s, user, room));
  TRY(remove_file_beneath(*s.app_data, trash / json_name(id)));
  return remove_file_beneath(*s.app_data, trash / jpg_name(id));
}

std::string caught_trash_list_text(const StoreScope& s, std::string_view user) {
  CompactJsonList list;
  if (auto person = caught_user_dir(s, user)) list_trash(list, s, *person);
  return list.finish(true);
}

OrderedJson caught_trash_list_answer(const StoreScope& s, std::string_view user) {
  CompactJsonList list;
  if (auto person = caught_user_dir(s, user)) list_trash(list, s, *person);
  return list.finish_answer(true);
}

Json caught_trash_list(const StoreScope& s, std::string_view user) {
  return Json::parse(caught_trash_list_text(s, user));
}

Json caught_trash_picture(const StoreScope& s, std::string_view user, std::string_view room, std::string_view id) {
  if (!is_moment_id(id)) return Json(nullptr);
  auto trash = caught_trash_dir(s, user, room);
  if (!trash) return Json(nullptr);
  return picture_url(read_beneath(s, *trash / jpg_name(id)));
}

// ---- Sets and due moments ---------------------------------------------------------------------------------

Json caught_sets(const StoreScope& s, std::string_view user) {
  auto person = caught_user_dir(s, user);
  if (!person) return Json(nullptr);
  auto text = read_beneath(s, *person / ".sets.json");
  // The stored text is returned as one JSON string, not parsed. JSON strings have to be UTF-8, so
  // a file with other bytes answers null, the same as a missing one.
  if (!text || !is_valid_utf8(*text)) return Json(nullptr);
  return Json(std::move(*text));
}

std::expected<void, std::string> caught_sets_save(const StoreScope& s, std::string_view user, std::string_view json) {
  std::lock_guard hold(store_lock<CaughtStore>());
  if (json.size() > kSetsLimit) return fail("these sets are too large to keep");
  auto v = parse_json_text(json);
  // Parsed only as a test: the top value must be an object, so a JSON array is refused, and the
  // text is then stored just as it came.
  if (!v || !v->is_object()) return fail("not a list of sets");
  auto person = TRY(caught_user_dir(s, user));
  return write_file_beneath(*s.app_data, person / ".sets.json", json);
}

// Collects, over all the user's rooms, the moments whose "kept" object has a text "back". No date
// is compared here: "back" is passed on as it stands, and the caller decides what is due.
Json caught_due(const StoreScope& s, std::string_view user) {
  Json out = Json::array();
  auto root = caught_root_dir(s);
  // An unset data folder or a refused name gives an empty array. The test of root also covers the
  // later uses of *s.app_data.
  if (!root || !is_safe_env_id(s.env) || !is_safe_user_name(user)) return out;
  fs::path person = *root / s.env / user;
  // A missing member becomes null, so each entry has the same six members whatever its record
  // lacks.
  auto copy_of = [](const Json& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? Json(nullptr) : *it;
  };
  for (const auto& entry : OpenFolder(*s.app_data, person).entries()) {
    const std::string& room = entry.name;
    if (!is_room_name(room)) continue;
    for (const auto& m : read_moments(*s.app_data, person / room)) {
      auto kept = m.find("kept");
      if (kept == m.end() || !kept->is_object()) continue;
      auto back = kept->find("back");
      if (back == kept->end() || !back->is_string()) continue;
      Json due = Json::object();
      due["back"] = *back;
      due["courseTitle"] = copy_of(m, "courseTitle");
      due["id"] = copy_of(m, "id");
      // Taken from the folder the record was found in, not from the record, so it is the name that
      // the other commands need to reach it.
      due["room"] = room;
      auto place = m.find("place");
      due["title"] = place != m.end() && place->is_object() ? copy_of(*place, "title") : Json(nullptr);
      due["words"] = copy_of(m, "words");
      out.push_back(std::move(due));
    }
  }
  return out;
}

// ---- Commands ---------------------------------------------------------------------------------------------

void register_caught_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  using Scope = const StoreScope&;
  // Shared by the commands that take just these three. All are strings, so the order here must
  // match the handlers' parameters; a swap would still compile.
  const auto user_room_id = reads(arg<S>("user"), arg<S>("room"), arg<S>("id"));
  register_store_command(
      c, sources, "caught_save",
      reads(arg<S>("user"), arg<S>("room"), arg<S>("id"), arg<S>("json"), arg<std::optional<S>>("picture")),
      [](Scope s, const S& user, const S& room, const S& id, const S& json, const std::optional<S>& picture) {
        return null_or_error(caught_save(s, user, room, id, json, picture));
      });
  // The two long listings answer with their text as written, not as a value tree.
  register_store_command(c, sources, "caught_list", reads(arg<S>("user"), arg<S>("room")),
                         [](Scope s, const S& user, const S& room) -> Result<OrderedJson> {
                           return caught_list_answer(s, user, room);
                         });
  register_store_command(c, sources, "caught_picture", user_room_id,
                         [](Scope s, const S& user, const S& room, const S& id) -> Result<Json> {
                           return caught_picture(s, user, room, id);
                         });
  // The four moves of one moment between its room, its Trash and nothing.
  using MomentMove = std::expected<void, std::string> (*)(const StoreScope&, std::string_view, std::string_view,
                                                           std::string_view);
  // These four share one signature, so a single loop can register them. A function added here must
  // take user, room and id in that order.
  const std::pair<const char*, MomentMove> moves[] = {
      {"caught_remove", caught_remove},
      {"caught_trash", caught_trash},
      {"caught_restore", caught_restore},
      {"caught_let_go", caught_let_go},
  };
  // The handler captures the function pointer by value, because the loop variable is gone by the
  // time a command runs.
  for (auto [name, move] : moves)
    register_store_command(c, sources, name, user_room_id, [move](Scope s, const S& user, const S& room, const S& id) {
      return null_or_error(move(s, user, room, id));
    });
  register_store_command(c, sources, "caught_trash_list", reads(arg<S>("user")),
                         [](Scope s, const S& user) -> Result<OrderedJson> { return caught_trash_list_answer(s, user); });
  register_store_command(c, sources, "caught_trash_picture", user_room_id,
                         [](Scope s, const S& user, const S& room, const S& id) -> Result<Json> {
                           return caught_trash_picture(s, user, room, id);
                         });
  register_store_command(c, sources, "caught_sets", reads(arg<S>("user")),
                         [](Scope s, const S& user) -> Result<Json> { return caught_sets(s, user); });
  register_store_command(c, sources, "caught_sets_save", reads(arg<S>("user"), arg<S>("json")),
                         [](Scope s, const S& user, const S& json) {
                           return null_or_error(caught_sets_save(s, user, json));
                         });
  // Reads no arguments: the user reaches the handler from the registration, not from the command's
  // own input as in the commands above.
  register_person_command(c, sources, "caught_due", reads(),
                          [](Scope s, const S& user) -> Result<Json> { return caught_due(s, user); });
}

}  // namespace kelm

#pragma once
// Caught moments: the person's moments per course room (record and optional JPEG picture), their Trash, their
// sets and the moments that carry a date to come back to. One process-wide lock serialises every writer.
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/studio.h"
#include "platform/json.h"
#include "stores/store_kit.h"
#include "core/store_lock.h"

namespace kelm {

inline constexpr std::string_view kNotesRoom = "_notes";
// The caught store's tag: every writer holds `store_lock<CaughtStore>()` for all of its file work; readers take none.
struct CaughtStore;

inline constexpr std::size_t kMomentLimit = 65536;
inline constexpr std::size_t kSetsLimit = 65536;
// Base64 characters of the largest picture (about 8 MiB decoded).
inline constexpr std::size_t kPictureBase64Limit = 11184814;

// "m" then 1 to 39 of a-z, 0-9 and "-".
bool is_moment_id(std::string_view id);
// "_notes", or a course slug (is_safe_name with "-").
bool is_room_name(std::string_view room);

// Folders of the caught store.
std::optional<std::filesystem::path> caught_root_dir(const StoreScope& s);
PathOr caught_user_dir(const StoreScope& s, std::string_view user);
PathOr caught_room_dir(const StoreScope& s, std::string_view user, std::string_view room);
PathOr caught_trash_dir(const StoreScope& s, std::string_view user, std::string_view room);

// The standard base64 reader (padding as the length requires, no stray bits) with its error texts.
std::expected<std::string, std::string> decode_base64_standard(std::string_view text);
std::string encode_base64_standard(std::string_view bytes);

// A room's moment records that parse to objects, newest "at" first.
std::vector<Json> read_moments(const std::filesystem::path& root, const std::filesystem::path& room_dir);

std::expected<void, std::string> caught_save(const StoreScope& s, std::string_view user, std::string_view room,
                                             std::string_view id, std::string_view json,
                                             const std::optional<std::string>& picture);
// The room's moment records as one JSON array text (each compact with sorted keys), newest "at" first.
std::string caught_list_text(const StoreScope& s, std::string_view user, std::string_view room);
// The same text as the command's raw answer.
OrderedJson caught_list_answer(const StoreScope& s, std::string_view user, std::string_view room);
Json caught_list(const StoreScope& s, std::string_view user, std::string_view room);
Json caught_picture(const StoreScope& s, std::string_view user, std::string_view room, std::string_view id);
std::expected<void, std::string> caught_remove(const StoreScope& s, std::string_view user, std::string_view room,
                                               std::string_view id);

std::expected<void, std::string> caught_trash(const StoreScope& s, std::string_view user, std::string_view room,
                                              std::string_view id);
std::expected<void, std::string> caught_restore(const StoreScope& s, std::string_view user, std::string_view room,
                                                std::string_view id);
std::expected<void, std::string> caught_let_go(const StoreScope& s, std::string_view user, std::string_view room,
                                               std::string_view id);
// Every Trash room's records, each with its "room", as one JSON array text, latest "trashed" first.
std::string caught_trash_list_text(const StoreScope& s, std::string_view user);
OrderedJson caught_trash_list_answer(const StoreScope& s, std::string_view user);
Json caught_trash_list(const StoreScope& s, std::string_view user);
Json caught_trash_picture(const StoreScope& s, std::string_view user, std::string_view room, std::string_view id);

Json caught_sets(const StoreScope& s, std::string_view user);
std::expected<void, std::string> caught_sets_save(const StoreScope& s, std::string_view user, std::string_view json);
// The person's moments that carry a "kept.back" text, as {back, courseTitle, id, room, title, words}.
Json caught_due(const StoreScope& s, std::string_view user);

// The commands that act for the `user` the page names, and `caught_due`, which acts for the signed-in person.
void register_caught_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm

#pragma once
// The outbox: sends that wait until the page's sender has delivered them, one file per item per person:
// <id>.json while waiting, <id>.sending while claimed. One process-wide lock serialises every operation but
// the computer-wide count.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/studio.h"
#include "platform/json.h"
#include "stores/store_kit.h"
#include "core/store_lock.h"

namespace kelm {

// The outbox's tag: every outbox operation but the computer-wide count holds `store_lock<OutboxStore>()` for all of
// its file work.
struct OutboxStore;

inline constexpr std::size_t kOutboxItemLimit = 65536;
// A claim older than this (to the nanosecond) is forgotten and goes back to waiting at the next listing.
inline constexpr std::int64_t kForgottenClaimNs = 300'000'000'000;

// 36 bytes, 8-4-4-4-12, lower-case hexadecimal.
bool is_outbox_id(std::string_view id);

std::optional<std::filesystem::path> outbox_root_dir(const StoreScope& s);
PathOr outbox_user_dir(const StoreScope& s, std::string_view user);
// The parsed item, or "not an outbox item" / "this is too long to send".
std::expected<Json, std::string> check_outbox_item(std::string_view id, std::string_view json);

std::expected<void, std::string> outbox_put(const StoreScope& s, std::string_view user, std::string_view id,
                                            std::string_view json);
std::expected<bool, std::string> outbox_take(const StoreScope& s, std::string_view user, std::string_view id);
// Items oldest first, each with "state"; forgotten claims (judged against `now_ns`, wall-clock nanoseconds
// since the Unix epoch) go back to waiting first.
Json outbox_list(const StoreScope& s, std::string_view user, std::int64_t now_ns);
Json outbox_list(const StoreScope& s, std::string_view user);
std::uint64_t outbox_waiting_all(const StoreScope& s);

// The file work of a claim, once the caller is known to be the signed-in owner: the item's text, or null.
std::expected<Json, std::string> outbox_claim_owned(const StoreScope& s, std::string_view user, std::string_view id);
// The whole claim: null unless `signed_in` is the folder's user.
std::expected<Json, std::string> outbox_claim(const StoreScope& s, std::string_view user, std::string_view id,
                                              const std::expected<std::string, std::string>& signed_in);
std::expected<void, std::string> outbox_release(const StoreScope& s, std::string_view user, std::string_view id,
                                                std::string_view json);
std::expected<void, std::string> outbox_done(const StoreScope& s, std::string_view user, std::string_view id);

// The commands that act for the `user` the page names; `outbox_claim` also checks the signed-in person.
void register_outbox_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm

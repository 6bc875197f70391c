#pragma once
// The companion's pages (Qovi): week pages, keyed pages of their kinds, the decision trails and the view of
// every caught moment, each kept per environment and signed-in person.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"
#include "stores/store_kit.h"

namespace kelm {

inline constexpr std::size_t kPageLimit = 262144;

std::optional<std::filesystem::path> qovi_root_dir(const StoreScope& s);
PathOr qovi_user_dir(const StoreScope& s, std::string_view user);
// "crit", "story", "teach", "growing" (folders inside the person's Qovi folder) or "trail" (its own tree).
PathOr qovi_kind_dir(const StoreScope& s, std::string_view user, std::string_view kind);

// Four digits, "-W", two digits 01 to 53.
bool is_week_name(std::string_view week);
// is_safe_name with "-", not ending with '-'.
bool is_page_key(std::string_view key);

std::expected<void, std::string> qovi_save(const StoreScope& s, std::string_view user, std::string_view week,
                                           std::string_view json);
Json qovi_pages(const StoreScope& s, std::string_view user);
std::expected<void, std::string> qovi_forget_week(const StoreScope& s, std::string_view user, std::string_view week);
std::expected<void, std::string> qovi_forget_all(const StoreScope& s, std::string_view user);

std::expected<void, std::string> qovi_item_save(const StoreScope& s, std::string_view user, std::string_view kind,
                                                std::string_view key, std::string_view json);
std::expected<Json, std::string> qovi_items(const StoreScope& s, std::string_view user, std::string_view kind);
std::expected<void, std::string> qovi_item_forget(const StoreScope& s, std::string_view user, std::string_view kind,
                                                  std::string_view key);

// {env, moments, user}: every caught moment of the person in every room, each with "room".
Json qovi_moments(const StoreScope& s, std::string_view user);

// Every companion command acts for the signed-in person.
void register_qovi_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm

#include "coursework/easel_store.h"

#include <sys/stat.h>

#include <mutex>

#include "coursework/coursework_names.h"
#include "core/studio.h"
#include "core/blocking.h"
#include "core/files.h"

namespace kelm {
namespace fs = std::filesystem;

std::vector<bool> easels_exist(std::string_view env, std::string_view user, const std::vector<std::string>& rooms) {
  std::vector<bool> out;
  out.reserve(rooms.size());
  for (const auto& room : rooms) {
    auto path = easel_path(env, user, room);
    struct stat st {};
    out.push_back(path && ::stat(path->c_str(), &st) == 0);
  }
  return out;
}

std::expected<Json, std::string> easel_load(std::string_view env, std::string_view user, std::string_view room) {
  auto path = easel_path(env, user, room);
  if (!path) return std::unexpected(path.error());
  auto text = read_text_file(*path);
  if (!text) return std::unexpected(text.error());
  if (!*text) return Json(nullptr);
  return Json(std::move(**text));
}

std::expected<void, std::string> easel_save(std::string_view env, std::string_view user, std::string_view room,
                                            std::string_view json) {
  // The size comes first: an oversize scene touches nothing, whatever its name.
  if (json.size() > kEaselMaxBytes) return std::unexpected(std::string(kEaselTooLarge));
  auto path = easel_path(env, user, room);
  if (!path) return std::unexpected(path.error());
  std::error_code ec;
  fs::create_directories(path->parent_path(), ec);
  if (ec) return std::unexpected(io_error_text(ec.value()));
  std::lock_guard hold(easel_files_lock());
  keep_history_copy(*path);
  return write_file_atomically(*path, json);
}

namespace {

// Reads a required text argument by moving it out of the call, so a scene of tens of megabytes is not copied;
// anything else goes to the frame's reader for its error text.
std::expected<std::string, std::string> take_text(Call& call, std::string_view key) {
  if (auto* payload = std::get_if<Json>(&call.payload); payload && payload->is_object()) {
    auto it = payload->find(key);
    if (it != payload->end() && it->is_string()) return std::move(it->get_ref<std::string&>());
  }
  return args::read<std::string>(call, key);
}

}  // namespace

void register_account_commands(Commands& c) {
  using S = std::string;
  register_coursework_task<S, std::vector<S>>(
      c, "easels_exist", {"user", "rooms"},
      [](const S& env, const S& user, const std::vector<S>& rooms) -> std::expected<Json, std::string> {
        return Json(easels_exist(env, user, rooms));
      });
  register_coursework_task<S, S>(c, "easel_load", {"user", "room"}, [](const S& env, const S& user, const S& room) {
    return easel_load(env, user, room);
  });
  c.task("easel_save", [](Call call) -> rt::Awaitable<Answer> {
    auto studio = state<Studio>(call, "studio");
    if (!studio) co_return std::unexpected(studio.error());
    auto a = args::read_all<std::string, std::string>(call, "user", "room");
    if (!a) co_return std::unexpected(a.error());
    auto json = take_text(call, "json");
    if (!json) co_return std::unexpected(json.error());
    auto [user, room] = std::move(*a);
    std::string env = coursework_environment()();
    auto shared = std::make_shared<std::string>(std::move(*json));
    // Named before the co_await: g++ 12 destroys a closure temporary twice when it is converted there.
    auto job = [env, user, room, shared]() -> std::expected<Json, std::string> {
      auto r = easel_save(env, user, room, *shared);
      if (!r) return std::unexpected(r.error());
      return Json(nullptr);
    };
    co_return co_await run_blocking<Json>(job, "easel_save");
  });
}

}  // namespace kelm

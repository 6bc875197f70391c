#include "coursework/coursework_names.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <vector>

#include "core/files.h"
#include "platform/text.h"
#include "platform/try.h"

namespace kelm {
namespace fs = std::filesystem;

namespace {

bool ascii_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::size_t kHistoryKept = 10;

// The file's name for a folder of course work: {env}--{user}--{room}{suffix}, after the three name tests.
std::expected<fs::path, std::string> coursework_file(std::string_view folder, std::string_view suffix,
                                                     const StoreScope& s, std::string_view user, std::string_view room,
                                                     std::string_view bad_name) {
  if (!is_safe_name_part(s.env, kEnvironmentPunctuation) || !is_safe_name_part(user, kUserPunctuation) ||
      !is_safe_name_part(room, kRoomPunctuation))
    return fail(bad_name);
  if (!s.app_data) return fail(kNoDataFolder);
  std::string name = coursework_name_prefix(s.env, user);
  name.append(room).append(suffix);
  return *s.app_data / folder / name;
}

// A part that holds no "--" and does not end in "-" ends exactly at the first "--" after its start, so it is
// written as it is. Any other part could run into the next one ("ana--ben" + "mark-x" against "ana" +
// "ben--mark-x"): its "-" are written as "%2D", which no name part may hold, so its names meet no other's.
void append_name_part(std::string& out, std::string_view part) {
  if (part.find("--") == std::string_view::npos && !part.ends_with('-')) {
    out.append(part);
    return;
  }
  for (char c : part) {
    if (c == '-')
      out.append("%2D");
    else
      out.push_back(c);
  }
}

// Copies src to dst (a new file), each named in an open folder, keeping the mode and times; a clone where the
// file system allows it. Neither name is followed when it is a link.
bool copy_with_times(int src_dir, const std::string& src, int dst_dir, const std::string& dst) {
  int in = ::openat(src_dir, src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st {};
  if (::fstat(in, &st) != 0) {
    ::close(in);
    return false;
  }
  int out = ::openat(dst_dir, dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = ::ioctl(out, FICLONE, in) == 0;
  if (!ok) {
    ok = true;
    off_t left = st.st_size;
    bool plain = false;
    while (left > 0 && !plain) {
      ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        plain = true;  // not supported here (or the file shrank): fall back to read and write
        break;
      }
      left -= n;
    }
    if (plain) {
      ok = ::ftruncate(out, 0) == 0 && ::lseek(in, 0, SEEK_SET) == 0 && ::lseek(out, 0, SEEK_SET) == 0;
      std::vector<char> buf(1 << 20);
      while (ok) {
        ssize_t r = ::read(in, buf.data(), buf.size());
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) ok = false;
        if (r <= 0) break;
        for (ssize_t done = 0; ok && done < r;) {
          ssize_t w = ::write(out, buf.data() + done, static_cast<std::size_t>(r - done));
          if (w < 0 && errno == EINTR) continue;
          if (w < 0)
            ok = false;
          else
            done += w;
        }
      }
    }
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  ok = ok && ::fchmod(out, st.st_mode & 07777) == 0 && ::fsync(out) == 0 && ::futimens(out, times) == 0;
  ::close(in);
  if (::close(out) != 0) ok = false;
  return ok;
}

std::atomic<std::uint64_t> history_temp_counter{0};

}  // namespace

std::string coursework_name_prefix(std::string_view env, std::string_view user) {
  std::string prefix;
  append_name_part(prefix, env);
  prefix.append("--");
  append_name_part(prefix, user);
  prefix.append("--");
  return prefix;
}

bool is_safe_name_part(std::string_view name, std::string_view allowed) {
  if (name.empty() || name.size() > 80) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return ascii_alnum(c) || allowed.find(c) != std::string_view::npos; });
}

std::expected<fs::path, std::string> easel_path(const StoreScope& s, std::string_view user, std::string_view room) {
  return coursework_file("easels", ".excalidraw", s, user, room, kBadEaselName);
}

std::expected<fs::path, std::string> ideas_path(const StoreScope& s, std::string_view user, std::string_view room) {
  auto p = easel_path(s, user, room);
  if (p) p->replace_extension("ideas.json");
  return p;
}

std::expected<fs::path, std::string> shelf_path(const StoreScope& s, std::string_view user, std::string_view room) {
  return coursework_file("shelves", ".json", s, user, room, kBadShelfName);
}

std::expected<Json, std::string> coursework_text_or_null(const StoreScope& s,
                                                         const std::expected<fs::path, std::string>& path) {
  const fs::path& where = TRY(path);
  auto text = TRY(read_text_file_beneath(*s.app_data, where));
  if (!text) return Json(nullptr);
  return Json(std::move(*text));
}

std::optional<SketchbookSheet> sketchbook_sheet(std::string_view room) {
  std::string_view slug;
  std::string sheet;
  if (auto m = room.find("--mark-"); m != std::string_view::npos) {
    slug = room.substr(0, m);
    std::string_view tool = room.substr(m + 7);
    if (tool.empty() || !std::all_of(tool.begin(), tool.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
      return std::nullopt;
    sheet = "marked-" + std::string(tool);
  } else if (auto i = room.find("--idea-"); i != std::string_view::npos) {
    slug = room.substr(0, i);
    std::string_view id = room.substr(i + 7);
    if (!idea_id_ok(id)) return std::nullopt;
    sheet = "idea-" + std::string(id);
  } else {
    slug = room;
    sheet = "easel";
  }
  bool slug_ok = !slug.empty() && slug.find("--") == std::string_view::npos &&
                 std::all_of(slug.begin(), slug.end(),
                             [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
  if (!slug_ok) return std::nullopt;
  return SketchbookSheet{std::string(slug), std::move(sheet)};
}

bool idea_id_ok(std::string_view id) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    auto dash = id.find('-', start);
    fields.push_back(id.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  if (fields.size() != 3 && fields.size() != 4) return false;
  if (fields[0].size() != 1 || fields[0][0] < 'a' || fields[0][0] > 'z') return false;
  if (fields[1].size() != 8 || !ascii_digits(fields[1])) return false;
  if (fields[2].size() != 4 || !ascii_digits(fields[2])) return false;
  if (fields.size() == 4 && (fields[3].empty() || fields[3].size() > 8 || !ascii_digits(fields[3]))) return false;
  return true;
}


void keep_history_copy(const fs::path& file, std::int64_t secs, const fs::path& root) {
  fs::path folder = file.parent_path();
  std::string name = file.filename().string();
  if (folder.empty() || name.empty() || !is_valid_utf8(name)) return;
  // Below the root no link is followed: the file, its folder and the history folder are all reached by name.
  const fs::path& below = root.empty() ? folder : root;
  auto dir = open_folder_beneath(below, folder);
  if (!dir) return;
  struct stat st {};
  if (::fstatat(dir->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return;
  auto history = open_folder_beneath(below, folder / "history", MakeFolders::yes);
  if (!history) return;
  const int h = history->get();
  secs = std::max<std::int64_t>(0, secs);

  // The copy is finished under a hidden name and renamed into place, so a crash never leaves half a copy
  // among the versions. Hidden names never begin with the file's name, so pruning and listing skip them.
  const std::string temp_prefix = "." + name + ".";
  std::string temp =
      temp_prefix + std::to_string(::getpid()) + "-" + std::to_string(history_temp_counter.fetch_add(1)) + ".tmp";
  if (copy_with_times(dir->get(), name, h, temp)) {
    if (::renameat(h, temp.c_str(), h, (name + "." + std::to_string(secs)).c_str()) != 0)
      ::unlinkat(h, temp.c_str(), 0);
  } else {
    ::unlinkat(h, temp.c_str(), 0);
  }

  std::vector<std::string> copies;
  const std::string prefix = name + ".";
  for (auto& entry : OpenFolder(below, folder / "history").entries()) {
    if (!is_valid_utf8(entry.name)) continue;
    if (entry.name.starts_with(prefix)) {
      copies.push_back(std::move(entry.name));
    } else if (entry.name.starts_with(temp_prefix) && entry.name.ends_with(".tmp")) {
      // A copy left half-made by a crash: the writers of this file are serialised, so it is no one's now.
      ::unlinkat(h, entry.name.c_str(), 0);
    }
  }
  std::sort(copies.begin(), copies.end());  // byte order: "1700000000" before "999999999"
  for (std::size_t i = 0; i + kHistoryKept < copies.size(); ++i) ::unlinkat(h, copies[i].c_str(), 0);
}

}  // namespace kelm

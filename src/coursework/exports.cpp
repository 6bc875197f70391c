/*
 * Writes files sent by a page into a named folder under the person's Documents, and opens such a
 * folder. Folder and file names are reduced to a small character set before they reach the file
 * system. The folder is then opened once, and writes go through its descriptor instead of its
 * path. An export either replaces the file of that name or, in keep mode, tries numbered names
 * until one is free.
 */
#include "coursework/exports.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/errlog/chars.h"
#include "core/files.h"
#include "platform/crypto.h"
#include "platform/opener.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/try.h"

namespace kelm {
namespace fs = std::filesystem;

namespace {

// Creates `name` in the opened folder only when nothing of that name exists (a link of the name counts as taken),
// writes the content and flushes it to the disk. Answers false (no error) when the name is taken.
std::expected<bool, std::string> write_new_file(int dir_fd, const std::string& name, std::string_view content) {
  // O_EXCL makes the check for an existing name and the creation one step, so two exports running
  // at once cannot both claim the same name.
  int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    return fail(io_error_text(errno));
  }
  Fd hold(fd);
  // One write may store fewer bytes than asked, so the loop continues from what is done; an
  // interrupted call is simply repeated. Empty content skips the loop and leaves an empty file.
  for (std::size_t done = 0; done < content.size();) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(io_error_text(errno));
    done += static_cast<std::size_t>(n);
  }
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return fail(io_error_text(errno));
  }
  return true;
}

std::string path_text(const fs::path& p) {
  return errlog_detail::lossy_utf8(p.string());
}

}  // namespace

std::expected<fs::path, std::string> studio_documents_folder() {
  auto docs = paths::documents_dir();
  if (!docs) return fail(kUnknownPath);
  return *docs / "Kelm Studio";
}

std::expected<void, std::string> make_folder(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return fail(io_error_text(ec.value()));
  // A plain "no" from is_directory need not set an error code, so the ENOTDIR text is supplied by
  // hand.
  if (!fs::is_directory(dir, ec)) return fail(io_error_text(ENOTDIR));
  return {};
}

std::expected<ExportFolder, std::string> open_export_folder(std::string_view name) {
  auto base = TRY(studio_documents_folder());
  fs::path folder = base / name;
  auto fd = open_folder_beneath(base, folder, MakeFolders::yes);
  // ELOOP is the error for a refused link; its system text would not tell the person what to
  // change, so it gets its own message.
  if (!fd) return fail(fd.error() == ELOOP ? std::string(kExportFolderIsLink) : io_error_text(fd.error()));
  return ExportFolder{std::move(folder), std::move(*fd)};
}

std::expected<std::string, std::string> export_folder(std::string_view dir) {
  std::string kept;
  for (char c : dir) {
    // The limit counts kept characters, not those read. Dropping "." and "/" means the result
    // cannot climb out of the folder: "../Maths: 2" becomes "Maths 2".
    if (kept.size() == 60) break;
    if (ascii_alnum(c) || c == ' ' || c == '-') kept.push_back(c);
  }
  std::string_view trimmed = trim_white_space(kept);
  if (trimmed.empty()) return fail(kNoFolderName);
  return std::string(trimmed);
}

std::string clean_export_name(std::string_view name, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (ascii_alnum(c) || c == '_' || c == '-' || c == '.') {
      out.push_back(c);
      continue;
    }
    out.push_back('-');
    // The loop's own step adds the last 1. "é" takes two bytes, so "résumé.pdf" becomes
    // "r-sum-.pdf" with one dash for each.
    i += errlog_detail::decode(name, i).len - 1;  // one "-" for a whole multi-byte character
  }
  std::size_t first = out.find_first_not_of("-.");
  if (first == std::string::npos) return "file";
  std::size_t last = out.find_last_not_of("-.");
  out = out.substr(first, last - first + 1).substr(0, limit);
  // After the trim at least one character is left, so this can only be empty when `limit` is 0.
  return out.empty() ? "file" : out;
}

// The number goes before the last dot only: "a.tar.gz" becomes "a.tar-2.gz". A leading dot does
// not count as an extension, so ".env" becomes ".env-2".
std::string numbered_name(std::string_view cleaned, int n) {
  std::size_t dot = cleaned.rfind('.');
  std::string number = "-" + std::to_string(n);
  if (dot == std::string_view::npos || dot == 0) return std::string(cleaned) + number;
  return std::string(cleaned.substr(0, dot)) + number + std::string(cleaned.substr(dot));
}

std::expected<std::string, std::string> decode_export_data(std::string_view data) {
  // ASCII white space only at the ends; base64 itself is ASCII.
  std::size_t b = data.find_first_not_of(" \t\n\r\f\v");
  // Data that is empty or all white space decodes to an empty file, not to an error.
  if (b == std::string_view::npos) return std::string();
  std::size_t e = data.find_last_not_of(" \t\n\r\f\v");
  auto bytes = crypto::base64_decode(data.substr(b, e - b + 1));
  if (!bytes) return fail(kFileNotRead);
  return std::string(bytes->begin(), bytes->end());
}

std::expected<void, std::string> replace_file(const fs::path& path, std::string_view content) {
  return write_file_atomically(path, content);
}

// Decoding, the size limit and the folder name are all checked before the folder is opened,
// because opening creates it; a request refused by these checks leaves no new folder behind.
std::expected<std::string, std::string> export_file(const ExportRequest& req) {
  std::string decoded;
  if (req.base64) {
    decoded = TRY(decode_export_data(req.data));
  }
  // `content` is only a view, so `decoded` is declared outside the block above to outlive it. The
  // limit below applies to the decoded bytes: base64 spends 4 characters on 3 bytes, so the
  // largest file arrives as 559240536 characters.
  std::string_view content = req.base64 ? std::string_view(decoded) : std::string_view(req.data);
  if (content.size() > kExportMaxBytes) return fail(kExportTooLarge);
  auto folder_name = TRY(export_folder(req.dir));
  auto folder = TRY(open_export_folder(folder_name));
  std::string cleaned = clean_export_name(req.name);
  if (!req.keep) {
    TRY(write_file_atomically_at(folder.fd.get(), cleaned, content));
    return path_text(folder.path / cleaned);
  }
  // For "report.pdf" the names tried are "report.pdf", "report-2.pdf" and so on up to
  // "report-999.pdf". Only a taken name moves on to the next attempt; any other error ends the
  // export at once.
  for (int attempt = 1; attempt <= 999; ++attempt) {
    std::string name = attempt == 1 ? cleaned : numbered_name(cleaned, attempt);
    auto made = TRY(write_new_file(folder.fd.get(), name, content));
    if (made) return path_text(folder.path / name);
  }
  return fail(kTooManyNamed);
}

std::expected<std::string, std::string> export_show(std::string_view dir) {
  // The name goes through the same cleaning as in export_file, so the same `dir` leads to the
  // folder its files were written to.
  auto folder_name = TRY(export_folder(dir));
  auto folder = TRY(open_export_folder(folder_name));
  opener().open_path(folder.path);
  return path_text(folder.path);
}

void register_export_commands(Commands& c) {
  using namespace cmd;
  using S = std::string;
  c.blocking(
      "export_file",
      reads(arg<S>("dir"), arg<S>("name"), arg<S>("data"), arg<bool>("base64"), arg<std::optional<bool>>("keep")),
      [](const S& dir, const S& name, const S& data, bool base64, const std::optional<bool>& keep) -> Result<S> {
        // Leaving out `keep` means false, so an earlier file of the same name is replaced.
        return export_file({dir, name, data, base64, keep.value_or(false)});
      });
  c.blocking("export_show", reads(arg<S>("dir")), [](const S& dir) -> Result<S> { return export_show(dir); });
}

}  // namespace kelm

#pragma once
// The exports folder: the studio's folder in the person's Documents folder, the page-named folders inside it, and
// the commands that write one file there or open such a folder (export_file, export_show).
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "core/files.h"

namespace kelm {

inline constexpr std::size_t kExportMaxBytes = 419430400;
inline constexpr std::string_view kUnknownPath = "unknown path";
inline constexpr std::string_view kNoFolderName = "no folder name";
inline constexpr std::string_view kFileNotRead = "the file could not be read";
inline constexpr std::string_view kExportTooLarge = "the file is too large";
inline constexpr std::string_view kTooManyNamed = "too many files with that name";
inline constexpr std::string_view kExportFolderIsLink =
    "the folder in Documents › Kelm Studio is a link to another place; files are saved only into a real folder";

// <documents>/Kelm Studio, or "unknown path" when no home folder can be found. Creates nothing.
std::expected<std::filesystem::path, std::string> studio_documents_folder();
// The folder, with any missing parents (0777 less the umask), or the file-system error's text.
std::expected<void, std::string> make_folder(const std::filesystem::path& dir);

// A folder of the studio Documents folder (`name`, one folder name), made when missing and opened without following
// a link: a link there is refused with kExportFolderIsLink, so nothing is ever written through one. Files go in by
// the opened folder, so the folder cannot be swapped for a link in the meantime.
struct ExportFolder {
  std::filesystem::path path;
  Fd fd;
};
std::expected<ExportFolder, std::string> open_export_folder(std::string_view name);

// The page's folder name: ASCII letters, digits, spaces and "-" kept (others dropped), at most 60 kept, trimmed;
// "no folder name" when nothing is left.
std::expected<std::string, std::string> export_folder(std::string_view dir);
// The page's file name: other characters made "-", "-" and "." trimmed from both ends, the first `limit` kept,
// "file" when empty.
std::string clean_export_name(std::string_view name, std::size_t limit = 120);
// The keep mode's name for attempt n: "report.pdf" -> "report-2.pdf", "README" -> "README-2".
std::string numbered_name(std::string_view cleaned, int n);
// Standard base64 with its "=" fill, white space at both ends ignored; none when it does not decode.
std::expected<std::string, std::string> decode_export_data(std::string_view data);

// Writes a whole file by a temporary file in its folder renamed over it, so a failed write never leaves an earlier
// file of the name emptied.
std::expected<void, std::string> replace_file(const std::filesystem::path& path, std::string_view content);

struct ExportRequest {
  std::string dir, name, data;
  bool base64 = false;
  bool keep = false;
};
// Writes the file into the export folder and answers its full path.
std::expected<std::string, std::string> export_file(const ExportRequest& req);
// Finds or makes the export folder, opens it with the system opener and answers its full path.
std::expected<std::string, std::string> export_show(std::string_view dir);

void register_export_commands(Commands& c);

}  // namespace kelm

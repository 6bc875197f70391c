#pragma once
// Lab files and mail drafts: one file saved into the lab folder of the studio's Documents folder and shown in the
// file manager (lab_save_file), or an unsent e-mail with the file attached, opened in the mail program
// (lab_email_draft).
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/commands.h"
#include "stores/store_kit.h"

namespace kelm {

inline constexpr std::size_t kLabMaxBytes = 41943040;
inline constexpr std::string_view kLabTooLarge = "the file is too large (over 40 MB)";

// The page's base64 content, decoded, or "the file could not be read" / "the file is too large (over 40 MB)".
std::expected<std::string, std::string> decode_lab_data(std::string_view data);
// clean_export_name with a limit of 80 characters.
std::string clean_lab_name(std::string_view name);
// Line breaks dropped, the first 300 characters kept.
std::string clean_mail_header(std::string_view value);

struct MailDraft {
  std::string to, subject, body, filename, mime;
  std::string content;  // the attachment's bytes
};
// The .eml bytes: CRLF line ends, the attachment in base64 lines of 76 characters, boundary "Kelm-Studio-{secs}".
std::string mail_draft_text(const MailDraft& d, std::int64_t secs);
// "{secs}-{cleaned name up to its first '.'}.eml".
std::string mail_draft_name(std::string_view cleaned_filename, std::int64_t secs);

std::expected<std::string, std::string> lab_save_file(std::string_view filename, std::string_view data,
                                                      const WallClock& now);
std::expected<std::string, std::string> lab_email_draft(MailDraft draft, std::string_view data, const WallClock& now);

void register_lab_commands(Commands& c, const StoreSources& sources);

}  // namespace kelm

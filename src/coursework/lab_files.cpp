/*
 * Turns base64 content from the page into a file in the lab folder, either as it stands or as the
 * attachment of an unsent mail draft. Both commands decode and size-check the data first, so a
 * refused file never opens the folder; then they write through the open folder and hand the path
 * to the opener. The clock's seconds go in front of the file name and into the draft's MIME
 * boundary.
 */
#include "coursework/lab_files.h"

#include "core/errlog/chars.h"
#include "coursework/exports.h"
#include "platform/crypto.h"
#include "platform/opener.h"
#include "platform/try.h"

namespace kelm {
namespace fs = std::filesystem;

namespace {

// A clock set before its epoch counts as 0, so names and boundaries never carry a minus sign.
std::int64_t seconds_now(const WallClock& now) {
  auto secs = std::chrono::duration_cast<std::chrono::seconds>(now().time_since_epoch()).count();
  return secs < 0 ? 0 : secs;
}

// Written into by the opened folder, like the export folders: a link in its place is refused.
std::expected<ExportFolder, std::string> lab_folder() { return open_export_folder("lab"); }

// The write goes through the folder's descriptor; the path only builds the answer. That answer is
// lossy UTF-8, so callers open or reveal folder.path / name instead of it.
std::expected<std::string, std::string> write_into(const ExportFolder& folder, const std::string& name,
                                                   std::string_view content) {
  TRY(write_file_atomically_at(folder.fd.get(), name, content));
  return errlog_detail::lossy_utf8((folder.path / name).string());
}

std::string crlf_lines(std::string_view body) {
  std::string out;
  out.reserve(body.size() + body.size() / 16);
  for (std::size_t i = 0; i < body.size(); ++i) {
    // Drops the CR of a CRLF pair, as the LF after it writes both again: "a\r\nb" and "a\nb" give
    // the same result. A lone CR is kept.
    if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
    if (body[i] == '\n')
      out.append("\r\n");
    else
      out.push_back(body[i]);
  }
  return out;
}

}  // namespace

std::expected<std::string, std::string> decode_lab_data(std::string_view data) {
  auto content = decode_export_data(data);
  // The limit counts decoded bytes, not the longer base64 text; a decoding error passes through
  // unchanged.
  if (content && content->size() > kLabMaxBytes) return fail(kLabTooLarge);
  return content;
}

std::string clean_lab_name(std::string_view name) {
  return clean_export_name(name, 80);
}

// Without line breaks a value cannot start a header line of its own: "a\r\nBcc: b" becomes "aBcc:
// b". The cut steps by decoded characters, so it does not split a UTF-8 sequence.
std::string clean_mail_header(std::string_view value) {
  std::string kept;
  for (char c : value)
    if (c != '\r' && c != '\n') kept.push_back(c);
  std::size_t chars = 0, i = 0;
  for (; i < kept.size() && chars < 300; ++chars) i += errlog_detail::decode(kept, i).len;
  kept.resize(i);
  return kept;
}

// "plan.v2.pdf" at 1700 gives "1700-plan.eml"; a name without a dot is kept whole, as find then
// returns npos.
std::string mail_draft_name(std::string_view cleaned_filename, std::int64_t secs) {
  return std::to_string(secs) + "-" + std::string(cleaned_filename.substr(0, cleaned_filename.find('.'))) + ".eml";
}

std::string mail_draft_text(const MailDraft& d, std::int64_t secs) {
  const std::string boundary = "Kelm-Studio-" + std::to_string(secs);
  const std::string attachment = clean_lab_name(d.filename);
  const std::string encoded = crypto::base64_encode(d.content);
  std::string t;
  // Room for two line-end bytes per 76 base64 characters, and for a body of nothing but line
  // feeds, each of which doubles.
  t.reserve(encoded.size() + encoded.size() / 38 + d.body.size() * 2 + 1024);
  auto line = [&t](std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    t.append(a).append(b).append(c).append("\r\n");
  };
  line("X-Unsent: 1");
  line("To: ", clean_mail_header(d.to));
  line("Subject: ", clean_mail_header(d.subject));
  line("MIME-Version: 1.0");
  line("Content-Type: multipart/mixed; boundary=\"", boundary, "\"");
  line("");
  line("--", boundary);
  line("Content-Type: text/plain; charset=utf-8");
  line("Content-Transfer-Encoding: 8bit");
  line("");
  line(crlf_lines(d.body));
  line("");
  line("--", boundary);
  line("Content-Type: ", clean_mail_header(d.mime), "; name=\"" + attachment + "\"");
  line("Content-Transfer-Encoding: base64");
  line("Content-Disposition: attachment; filename=\"", attachment, "\"");
  line("");
  // An empty attachment still gets one blank body line, since the loop below then runs zero times.
  // Otherwise 100 bytes encode to 136 characters, written as lines of 76 and 60.
  if (encoded.empty()) line("");
  for (std::size_t at = 0; at < encoded.size(); at += 76) line(std::string_view(encoded).substr(at, 76));
  line("--", boundary, "--");
  return t;
}

std::expected<std::string, std::string> lab_save_file(std::string_view filename, std::string_view data,
                                                      const WallClock& now) {
  auto content = TRY(decode_lab_data(data));
  auto folder = TRY(lab_folder());
  std::string name = std::to_string(seconds_now(now)) + "-" + clean_lab_name(filename);
  auto written = TRY(write_into(folder, name, content));
  opener().reveal(folder.path / name);
  return written;
}

std::expected<std::string, std::string> lab_email_draft(MailDraft draft, std::string_view data, const WallClock& now) {
  auto content = TRY(decode_lab_data(data));
  draft.content = std::move(content);
  std::string text = mail_draft_text(draft, seconds_now(now));
  auto folder = TRY(lab_folder());
  std::string name = mail_draft_name(clean_lab_name(draft.filename), seconds_now(now));
  auto written = TRY(write_into(folder, name, text));
  fs::path path = folder.path / name;
  // A draft that cannot be opened is shown in its folder instead; the command answers the path
  // either way.
  if (!opener().open_path(path)) opener().reveal(path);
  return written;
}

void register_lab_commands(Commands& c, const StoreSources& sources) {
  using namespace cmd;
  using S = std::string;
  c.blocking("lab_save_file", reads(arg<S>("filename"), arg<S>("data")),
             [now = sources.now](const S& filename, const S& data) -> Result<S> {
               return lab_save_file(filename, data, now);
             });
  c.blocking("lab_email_draft",
             reads(arg<S>("to"), arg<S>("subject"), arg<S>("body"), arg<S>("filename"), arg<S>("mime"), arg<S>("data")),
             [now = sources.now](const S& to, const S& subject, const S& body, const S& filename, const S& mime,
                                 const S& data) -> Result<S> {
               return lab_email_draft({to, subject, body, filename, mime, {}}, data, now);
             });
}

}  // namespace kelm

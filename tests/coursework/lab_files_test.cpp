/*
 * Checks how a file from the lab is saved to the documents folder and how a mail draft with an
 * attachment is built and opened. The plain tests compare the draft's text, header cleaning and
 * file names with exact strings. The fixture tests then run the save and draft functions against a
 * temporary home, a fixed clock and an opener that records what it was asked to open or reveal.
 * The last test reaches the same two functions through the command table, so it also covers how
 * arguments are read.
 */
#include "coursework/lab_files.h"

#include <gtest/gtest.h>

#include "coursework/exports.h"
#include "platform/crypto.h"
#include "support/app_home.h"
#include "support/recording_opener.h"
#include "support/stores.h"

using namespace kelm;
namespace fs = std::filesystem;

namespace KELM_FILE_LOCAL {

// The same second count turns up in the saved file names, the draft names and the MIME boundary,
// which is why exact strings can be expected.
constexpr std::int64_t kSecs = 1765792800;

class LabFiles : public ::testing::Test {
 protected:
  // lab() expects the folder under the temporary home, so a documents folder set in the caller's
  // environment must not take its place.
  void SetUp() override { ::unsetenv("XDG_DOCUMENTS_DIR"); }
  fs::path lab() const { return home.root() / "Documents" / "Kelm Studio" / "lab"; }
  // Stands before now because members are built in declaration order and the clock is made from
  // it.
  std::int64_t secs = kSecs;
  WallClock now = kelm::testing::clock_at(secs);
  AppHome home;
  RecordingOpener opener;
};

TEST(MailDraft, GoldenBytes) {
  // The subject holds a CRLF that must vanish, and the body mixes LF and CRLF line ends that must
  // all come out as CRLF.
  MailDraft d{"ana@example.org",   "Laser \r\nfile", "Hello,\nhere it is.\r\nThanks",
              "outline.final.svg", "image/svg+xml",  std::string(77, 'k')};
  const std::string b64 = crypto::base64_encode(d.content);
  // 77 bytes make 26 groups of three, the last one padded, so 26 * 4 = 104 characters. That is
  // more than one 76-character line and forces a wrap into 76 and 28.
  ASSERT_EQ(b64.size(), 104u);
  const std::string expected =
      "X-Unsent: 1\r\n"
      "To: ana@example.org\r\n"
      "Subject: Laser file\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/mixed; boundary=\"Kelm-Studio-1765792800\"\r\n"
      "\r\n"
      "--Kelm-Studio-1765792800\r\n"
      "Content-Type: text/plain; charset=utf-8\r\n"
      "Content-Transfer-Encoding: 8bit\r\n"
      "\r\n"
      "Hello,\r\nhere it is.\r\nThanks\r\n"
      "\r\n"
      "--Kelm-Studio-1765792800\r\n"
      "Content-Type: image/svg+xml; name=\"outline.final.svg\"\r\n"
      "Content-Transfer-Encoding: base64\r\n"
      "Content-Disposition: attachment; filename=\"outline.final.svg\"\r\n"
      "\r\n" +
      b64.substr(0, 76) + "\r\n" + b64.substr(76) +
      "\r\n"
      "--Kelm-Studio-1765792800--\r\n";
  EXPECT_EQ(mail_draft_text(d, kSecs), expected);
  // The draft name keeps what stands before the first dot, so "outline.final.svg" gives "outline".
  EXPECT_EQ(mail_draft_name(clean_lab_name(d.filename), kSecs), "1765792800-outline.eml");
}

TEST(MailDraft, EmptyAttachmentAndBody) {
  // None of the characters in this name survive cleaning, so the fallback name "file" is expected.
  MailDraft d{"", "", "", "\u0915\u0932\u093e", "text/plain", ""};
  std::string text = mail_draft_text(d, 5);
  // With an empty body the blank line after the part's headers is followed directly by the body's
  // own line end and the one before the boundary.
  EXPECT_NE(text.find("Content-Transfer-Encoding: 8bit\r\n\r\n\r\n\r\n--Kelm-Studio-5\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("filename=\"file\"\r\n\r\n\r\n--Kelm-Studio-5--\r\n"));
  EXPECT_EQ(mail_draft_name(clean_lab_name(d.filename), 5), "5-file.eml");
}

TEST(MailDraft, HeadersAndNames) {
  EXPECT_EQ(clean_mail_header(std::string(400, 't')), std::string(300, 't'));
  EXPECT_EQ(clean_mail_header("a\r\nb\nc"), "abc");
  std::string wide;
  for (int i = 0; i < 310; ++i) wide += "\u00e9";
  EXPECT_EQ(clean_mail_header(wide).size(), 600u);  // 300 characters of two bytes each
  EXPECT_EQ(clean_lab_name(std::string(100, 'q')), std::string(80, 'q'));
  EXPECT_EQ(clean_lab_name("photo 1.jpg"), "photo-1.jpg");
  // The limit of 80 applies to the cleaned name, before the time prefix and ".eml" are added.
  EXPECT_EQ(mail_draft_name(clean_lab_name(std::string(100, 'q')), 1), "1-" + std::string(80, 'q') + ".eml");
  EXPECT_EQ(mail_draft_name("a.b.c", 1), "1-a.eml");
}

TEST_F(LabFiles, SaveWritesAndReveals) {
  auto got = lab_save_file("photo 1.jpg", crypto::base64_encode(std::string("jpg")), now);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, (lab() / "1765792800-photo-1.jpg").string());
  EXPECT_EQ(slurp(*got), "jpg");
  EXPECT_EQ(opener.revealed(), std::vector<std::string>{*got});
  // Empty data is accepted and gives a file, here under the fallback name.
  EXPECT_EQ(fs::path(*lab_save_file("\u0915\u0932\u093e", "", now)).filename(), "1765792800-file");
}

TEST_F(LabFiles, SizeLimitComesBeforeTheFolder) {
  std::string at_limit = crypto::base64_encode(std::string(kLabMaxBytes, 'z'));
  auto ok = lab_save_file("big.bin", at_limit, now);
  ASSERT_TRUE(ok);
  EXPECT_EQ(fs::file_size(*ok), kLabMaxBytes);
  // Clears the folder made by the accepted save, so that its absence below shows that the refused
  // calls did not create it again.
  fs::remove_all(home.root() / "Documents");
  std::string over = crypto::base64_encode(std::string(kLabMaxBytes + 1, 'z'));
  for (auto got : {lab_save_file("big.bin", over, now), lab_email_draft({}, over, now)}) {
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), kLabTooLarge);
  }
  EXPECT_FALSE(fs::exists(home.root() / "Documents"));
  EXPECT_EQ(lab_save_file("x", "not base64", now).error(), kFileNotRead);
}

TEST_F(LabFiles, ALinkInPlaceOfTheLabFolderIsRefused) {
  fs::path elsewhere = home.root() / "elsewhere";
  kelm::testing::put_file(elsewhere / "theirs.txt", "theirs");
  fs::create_directories(lab().parent_path());
  // The folder itself is the link here. Following it would write into a place the user did not
  // choose, so both functions must refuse before writing.
  fs::create_directory_symlink(elsewhere, lab());
  auto before = kelm::testing::tree(elsewhere);
  for (auto got : {lab_save_file("a.jpg", "AAE=", now), lab_email_draft({"t", "s", "b", "a.pdf", "x/y", {}}, "AAE=", now)}) {
    ASSERT_FALSE(got) << *got;
    EXPECT_EQ(got.error(), kExportFolderIsLink);
  }
  EXPECT_EQ(kelm::testing::tree(elsewhere), before);
  EXPECT_TRUE(opener.opened().empty());
  EXPECT_TRUE(opener.revealed().empty());
}

TEST_F(LabFiles, DraftOpensOrElseReveals) {
  MailDraft d{"t@example.org", "s", "b", "plan.pdf", "application/pdf", {}};
  auto got = lab_email_draft(d, "AAE=", now);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, (lab() / "1765792800-plan.eml").string());
  EXPECT_EQ(opener.opened(), std::vector<std::string>{*got});
  EXPECT_TRUE(opener.revealed().empty());
  // With opening made to fail, the draft must still succeed and be shown in its folder instead.
  opener.open_works = false;
  // Clock and name are unchanged from the first draft, so the path is taken from the answer rather
  // than assumed.
  auto again = lab_email_draft(d, "AAE=", now);
  ASSERT_TRUE(again);
  EXPECT_EQ(opener.revealed(), std::vector<std::string>{*again});
  EXPECT_NE(slurp(*again).find("AAE=\r\n--Kelm-Studio-1765792800--\r\n"), std::string::npos);
}

TEST_F(LabFiles, CommandsReadTheirArguments) {
  StoreSources sources;
  // The commands must use the fixed clock too, or the path expected below would not match.
  sources.now = now;
  Commands table;
  register_lab_commands(table, sources);
  auto draft = kelm::testing::run_command(table, "lab_email_draft",
                                          Json{{"to", "t"},
                                               {"subject", "s"},
                                               {"body", "b"},
                                               {"filename", "cut.dxf"},
                                               {"mime", "image/vnd.dxf"},
                                               {"data", "AAE="}});
  ASSERT_TRUE(draft) << draft.error();
  EXPECT_EQ(draft->get<std::string>(), (lab() / "1765792800-cut.eml").string());
  auto saved = kelm::testing::run_command(table, "lab_save_file", Json{{"filename", "cut.dxf"}, {"data", "AAE="}});
  ASSERT_TRUE(saved);
  // "AAE=" decodes to the bytes 0 and 1. The explicit length is needed because the string would
  // otherwise end at the zero byte.
  EXPECT_EQ(slurp(saved->get<std::string>()), std::string("\0\1", 2));
  // A number for data is rejected, not turned into text.
  EXPECT_FALSE(kelm::testing::run_command(table, "lab_save_file", Json{{"filename", "x"}, {"data", 5}}));
}

}  // namespace

/*
 * Checks how a notice is prepared for the desktop and how a click on it comes back. The text is
 * clipped, the id and buttons are vetted, the button set is kept as a category, and a click
 * becomes a `notice-action` event for the pages. The category list and the state registry are
 * shared by the whole process, so the tests compare against what was there before or register what
 * they need. The notifier points at a bus address that does not exist, so no desktop session is
 * needed.
 */
#include "system/notifications.h"

#include <gtest/gtest.h>

#include "support/call_command.h"

using namespace kelm;

namespace KELM_FILE_LOCAL {

// Counts pieces, not bytes: 161 copies of a three-byte character make 483 bytes but 161
// characters, which is what tells a character limit from a byte limit.
std::string repeat(std::string_view piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// The limit includes the ellipsis: 81 letters at limit 80 keep 79 and the mark, while exactly 80
// pass whole. A cut may leave a space before the mark, as "ab cd" at 4 does, although spaces at
// the ends of the text are trimmed.
TEST(ClipText, CollapsesWhiteSpaceAndCutsAtCharacters) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string want;
  } cases[] = {
      {"  a\n\tb  ", 80, "a b"},
      {repeat("a", 81), 80, repeat("a", 79) + "\u2026"},
      {repeat("a", 80), 80, repeat("a", 80)},
      {repeat("\u0C24", 161), 160, repeat("\u0C24", 159) + "\u2026"},  // three bytes each
      {"x\u00A0\u2003y\u3000", 80, "x y"},                             // no-break and other Unicode spaces
      {"ab cd", 4, "ab \u2026"},
      {"", 80, ""},
      {" \n ", 80, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_text(c.text, c.limit), c.want) << c.text;
}

// The limit is inclusive, and an empty id fails.
TEST(NoticeIdOk, AsciiNameCharactersWithinTheLimit) {
  struct Case {
    std::string id;
    bool ok;
  } cases[] = {{repeat("a", 80), true}, {repeat("a", 81), false}, {"", false},          {"a b", false},
               {"a/b", false},          {"\u00e9", false},        {"crit:Z9-_.x", true}};
  for (const auto& c : cases) EXPECT_EQ(notice_id_ok(c.id, 80), c.ok) << c.id;
}

// Labels play no part in the identifier, so two sets with the same actions and different labels
// share one. That is why the list below has to replace an entry.
TEST(CategoryId, NamesTheButtonsInOrder) {
  EXPECT_EQ(category_id({}), "kelm11");
  EXPECT_EQ(category_id({{"join", "Join"}, {"brief", "Brief"}}), "kelm11.join.brief");
  // One button whose action holds a dot cannot be told from two buttons.
  EXPECT_EQ(category_id({{"join.brief", "Both"}}), "kelm11.join.brief");
}

TEST(NoticeCategoriesList, ARepeatedIdentifierMovesToTheEndWithTheNewerButtons) {
  // The list goes from [join, plain] to [plain, join] with the new label; the old entry is
  // removed, not kept beside the new one.
  NoticeCategories list;
  list.add({"kelm11.join", {{"join", "Join"}}});
  list.add({"kelm11", {}});
  auto now = list.add({"kelm11.join", {{"join", "Join the crit now"}}});
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[0].id, "kelm11");
  EXPECT_EQ(now[1].id, "kelm11.join");
  EXPECT_EQ(now[1].buttons[0].label, "Join the crit now");
}

// A notifier whose bus cannot be reached: posting does nothing, so only the checks are seen.
notify::Notifier& unreachable_notifier() {
  // Built at first use and kept until the process ends, so other objects may point to it without
  // owning it.
  static notify::Notifier n("Kelm Studio", {}, "unix:path=/nonexistent/kelm-test-bus");
  return n;
}

// An action may have 20 characters and a notice two buttons. The exact word "open" is reserved,
// because a click without a button is reported under that name; "Open" and "opened" stay free.
TEST(ShowNotice, RefusesBadIdsAndButtonsBeforeRegisteringAnything) {
  using B = std::vector<NoticeButton>;
  struct Case {
    std::string id;
    B buttons;
    std::string error;  // empty: accepted
  } cases[] = {
      {repeat("n", 80), {}, ""},
      {repeat("n", 81), {}, "not a notification id"},
      {"", {}, "not a notification id"},
      {"a b", {}, "not a notification id"},
      {"n1", {{"join", "Join"}, {"brief", "Brief"}}, ""},
      {"n1", {{"a", "A"}, {"b", "B"}, {"c", "C"}}, "not a button"},
      {"n1", {{"open", "Open"}}, "not a button"},
      {"n1", {{"Open", "Open"}}, ""},
      {"n1", {{"opened", "Opened"}}, ""},
      {"n1", {{repeat("j", 20), "Join"}}, ""},
      {"n1", {{repeat("j", 21), "Join"}}, "not a button"},
      {"n1", {{"", "Join"}}, "not a button"},
      {"n1", {{"join", "   "}}, "not a button"},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, since an accepted case may have added a category.
    auto before = notice_categories().list().size();
    auto r = show_notice(unreachable_notifier(), c.id, "Crit at four", "Room 2", c.buttons);
    if (c.error.empty()) {
      EXPECT_TRUE(r) << c.id;
    } else {
      ASSERT_FALSE(r) << c.id;
      EXPECT_EQ(r.error(), c.error);
      EXPECT_EQ(notice_categories().list().size(), before);
    }
  }
}

TEST(NoticeClicked, BringsTheStudioForwardThenTellsThePages) {
  std::vector<std::string> steps;
  std::vector<std::string> payloads;  // as the pages receive them: the record's own field order
  // Both callbacks write to the same list, so the order between raising and emitting is recorded
  // too.
  NoticeHost host{[&] { steps.push_back("raise"); },
                  [&](const std::string& event, const OrderedJson& payload) {
                    steps.push_back(event);
                    payloads.push_back(payload.dump());
                  }};
  notice_clicked({"crit-12", std::nullopt}, host);
  notice_clicked({"crit-12", "join"}, host);
  EXPECT_EQ(steps, (std::vector<std::string>{"raise", "notice-action", "raise", "notice-action"}));
  EXPECT_EQ(payloads[0], R"({"id":"crit-12","action":"open"})");
  EXPECT_EQ(payloads[1], R"({"id":"crit-12","action":"join"})");

  // A click is held to the same id and action limits; one that breaks them neither raises the
  // window nor reaches the pages.
  steps.clear();
  notice_clicked({"bad id", std::nullopt}, host);
  notice_clicked({"crit-12", std::string(21, 'j')}, host);
  EXPECT_TRUE(steps.empty());

  // Without a studio window nothing is raised, and the pages still hear of it.
  NoticeHost no_window{[] {}, host.emit_all};
  notice_clicked({"crit-12", std::nullopt}, no_window);
  EXPECT_EQ(steps, (std::vector<std::string>{"notice-action"}));
}

TEST(NotifyShowArguments, ButtonsAsRecordsOrPairs) {
  // The deleter does nothing because the notifier is a function static; a normal one would delete
  // an object that was not made with new.
  states().manage(std::make_shared<Notices>(
      Notices{std::shared_ptr<notify::Notifier>(&unreachable_notifier(), [](notify::Notifier*) {})}));
  Commands c;
  register_notify_commands(c);
  auto show = [&](Json buttons) {
    return call_command(c, "notify_show", {{"id", "n1"}, {"title", "t"}, {"body", "b"}, {"buttons", buttons}});
  };
  EXPECT_TRUE(show(Json::array()));
  // The extra "icon" field is ignored, and both forms may stand in one list.
  EXPECT_TRUE(show(Json::parse(R"([{"action":"join","label":"Join","icon":"x"},["brief","Brief"]])")));
  for (const char* bad : {R"([["join"]])", R"([{"action":"join"}])", R"([{"label":"Join"}])", R"([3])",
                          R"({"action":"join","label":"Join"})", R"([[1,"Join"]])"}) {
    auto r = show(Json::parse(bad));
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(r.error().starts_with("invalid args `buttons` for command `notify_show`")) << r.error();
  }
  // An empty list is accepted but an absent one is not: the argument itself is required.
  auto missing = call_command(c, "notify_show", {{"id", "n1"}, {"title", "t"}, {"body", "b"}});
  ASSERT_FALSE(missing);
}

}  // namespace

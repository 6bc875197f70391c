/*
 * Posts desktop notices for the pages and turns clicks on them into "notice-action" events. A
 * notify_show call has its buttons read from JSON, then show_notice checks identifiers and labels,
 * registers the buttons as a category, clips the texts and hands the notice to the notifier.
 * Clicks come back through the callback that make_notices installs and are checked again before
 * the studio is raised. The category list is one object shared by the whole process.
 */
#include "system/notifications.h"

#include <algorithm>

#include "platform/text.h"
#include "platform/try.h"

namespace kelm {

namespace {

constexpr std::size_t kIdMax = 80, kActionMax = 20, kMaxButtons = 2;

// The next scalar value of well-formed UTF-8 (the JSON reader has checked it) and its length in bytes.
std::pair<char32_t, std::size_t> next_scalar(std::string_view s, std::size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  // A sequence cut off at the end of the text is shortened to the bytes left, so the loop does not
  // read past it. For C3 A9 the result is (3 << 6) | 0x29 = 0xE9, two bytes long.
  n = std::min(n, s.size() - i);
  char32_t cp = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return {cp, n};
}

}  // namespace

bool notice_id_ok(std::string_view text, std::size_t limit) {
  if (text.empty() || text.size() > limit) return false;
  return std::ranges::all_of(text, [](char ch) {
    // Bytes of 0x80 and above fall outside the ranges below, so non-ASCII text is refused and the
    // byte limit is also a character limit.
    auto c = static_cast<unsigned char>(ch);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == ':';
  });
}

// Builds the whole collapsed text while noting in `cut` where to shorten it, since only the end
// shows whether it is too long. With limit 5, "hello world" sets `cut` to 4 on reaching the "o",
// ends with 11 characters and becomes "hell…"; "hello" also sets `cut` but has 5 characters and is
// returned whole.
std::string clip_text(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t chars = 0, cut = std::string::npos;  // `cut`: where limit − 1 characters end
  bool gap = false;
  for (std::size_t i = 0; i < text.size();) {
    auto [cp, n] = next_scalar(text, i);
    if (is_white_space(cp)) {
      // A space is only owed here and written when another visible character follows. That drops
      // white space at both ends without a trimming pass.
      gap = !out.empty();
    } else {
      if (gap) {
        if (chars + 1 == limit) cut = out.size();
        out += ' ';
        ++chars;
        gap = false;
      }
      if (chars + 1 == limit && cut == std::string::npos) cut = out.size();
      out.append(text.substr(i, n));
      ++chars;
    }
    i += n;
  }
  if (chars <= limit) return out;
  // With limit 0 `cut` is never set, so the size must be chosen here; the result is then empty,
  // without the ellipsis.
  out.resize(limit == 0 ? 0 : cut);
  if (limit > 0) out += "\u2026";
  return out;
}

std::string category_id(const std::vector<NoticeButton>& buttons) {
  std::string id = "kelm11";
  for (const auto& b : buttons) id += "." + b.action;
  return id;
}

std::vector<NoticeCategory> NoticeCategories::add(NoticeCategory category) {
  std::lock_guard l(m_);
  // Removing the old entry first keeps each identifier in the list once and puts the newer buttons
  // at the end.
  std::erase_if(list_, [&](const NoticeCategory& c) { return c.id == category.id; });
  list_.push_back(std::move(category));
  return list_;
}

std::vector<NoticeCategory> NoticeCategories::list() const {
  std::lock_guard l(m_);
  return list_;
}

NoticeCategories& notice_categories() {
  // The object is never deleted, so the reference stays valid for code that still runs while the
  // program's statics are destroyed.
  static NoticeCategories* categories = new NoticeCategories();
  return *categories;
}

Result<void> show_notice(notify::Notifier& notifier, const std::string& id, const std::string& title,
                         const std::string& body, const std::vector<NoticeButton>& buttons) {
  // All checks come before the registration, so a refused notice leaves no category behind. A
  // label of nothing but white space counts as missing, and "open" is refused as an action because
  // it stands for a click on the notice itself.
  if (!notice_id_ok(id, kIdMax)) return fail(kNotANotificationId);
  if (buttons.size() > kMaxButtons) return fail(kNotAButton);
  for (const auto& b : buttons)
    if (!notice_id_ok(b.action, kActionMax) || b.action == kOpenAction || trim_white_space(b.label).empty())
      return fail(kNotAButton);
  std::string category = category_id(buttons);
  // The desktop takes the buttons with each notice; the category list keeps the labels that the latest notice
  // of a category registered, and those are the ones shown.
  auto registered = notice_categories().add({category, buttons});
  // The entry is bound to be found: `add` has just put this category into the list it returned.
  auto entry = std::ranges::find(registered, category, &NoticeCategory::id);
  notify::Notice notice{id, clip_text(title, kTitleMax), clip_text(body, kBodyMax), {}};
  for (const auto& b : entry->buttons) notice.buttons.push_back({b.action, clip_text(b.label, kButtonLabelMax)});
  notifier.show(std::move(notice));
  return {};
}

void notice_clicked(const notify::Click& click, const NoticeHost& host) {
  std::string action = click.button ? *click.button : std::string(kOpenAction);
  // The same limits as in show_notice apply, so an identifier it would refuse neither raises the
  // window nor reaches the pages.
  if (!notice_id_ok(click.id, kIdMax) || !notice_id_ok(action, kActionMax)) return;
  if (host.raise_studio) host.raise_studio();
  if (host.emit_all) host.emit_all("notice-action", OrderedJson{{"id", click.id}, {"action", action}});
}

std::shared_ptr<Notices> make_notices(NoticeHost host, std::string bus_address) {
  auto on_click = [host = std::move(host)](notify::Click click) { notice_clicked(click, host); };
  return std::make_shared<Notices>(
      Notices{std::make_shared<notify::Notifier>("Kelm Studio", std::move(on_click), std::move(bus_address))});
}

void register_notify_commands(Commands& c) {
  using namespace cmd;
  c.quick("notify_show",
          reads(shared<Notices>("notices"), arg<std::string>("id"), arg<std::string>("title"), arg<std::string>("body"),
                arg<std::vector<NoticeButton>>("buttons")),
          [](Notices& notices, const std::string& id, const std::string& title, const std::string& body,
             const std::vector<NoticeButton>& buttons) -> Result<void> {
            return show_notice(*notices.notifier, id, title, body, buttons);
          });
  // The wait may take up to two minutes: it holds one runtime thread, never the main thread.
  c.task("notify_check", reads(shared<Notices>("notices")), [](Notices& notices) -> rt::Awaitable<Result<std::string>> {
    auto server = notices.notifier->check(std::chrono::seconds(120));
    co_return std::string(server == notify::Server::answers ? "on" : "unavailable");
  });
}

namespace args {

template <>
std::expected<std::vector<NoticeButton>, std::string> read<std::vector<NoticeButton>>(const Call& c,
                                                                                      std::string_view key) {
  auto value = TRY(read<Json>(c, key));
  auto refuse = [&](std::string why) { return std::unexpected(invalid_args(key, c.cmd, why)); };
  if (!value.is_array()) return refuse("invalid type: " + describe(value) + ", expected a sequence");
  std::vector<NoticeButton> out;
  for (const Json& b : value) {
    const Json *action = nullptr, *label = nullptr;
    if (b.is_array()) {
      if (b.size() != 2)
        return refuse("invalid length " + std::to_string(b.size()) + ", expected struct NoticeButton with 2 elements");
      action = &b[0];
      label = &b[1];
    } else if (b.is_object()) {
      // Both keys are tested before the lookup because operator[] on a const JSON object must not
      // be used with a missing key.
      if (!b.contains("action")) return refuse("missing field `action`");
      if (!b.contains("label")) return refuse("missing field `label`");
      action = &b["action"];
      label = &b["label"];
    } else {
      return refuse("invalid type: " + describe(b) + ", expected struct NoticeButton");
    }
    if (!action->is_string()) return refuse("invalid type: " + describe(*action) + ", expected a string");
    if (!label->is_string()) return refuse("invalid type: " + describe(*label) + ", expected a string");
    // Only the shape is checked here; the number of buttons, their actions and their labels are
    // judged by show_notice.
    out.push_back({action->get<std::string>(), label->get<std::string>()});
  }
  return out;
}

}  // namespace args

}  // namespace kelm

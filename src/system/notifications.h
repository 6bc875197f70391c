#pragma once
// The computer's own notifications: one notice at a time with at most two buttons, the permission question, and
// clicks that bring the studio forward and reach the pages as "notice-action".
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "core/guarded.h"
#include "platform/notify.h"

namespace kelm {

inline constexpr std::string_view kNotANotificationId = "not a notification id";
inline constexpr std::string_view kNotAButton = "not a button";
// What a click on the notice itself (not a button) reports; no button may carry it.
inline constexpr std::string_view kOpenAction = "open";
inline constexpr std::size_t kTitleMax = 80, kBodyMax = 160, kButtonLabelMax = 40;

struct NoticeButton {
  std::string action;
  std::string label;
};

// 1 to `limit` bytes, each an ASCII letter or digit or one of "-", "_", ".", ":".
bool notice_id_ok(std::string_view text, std::size_t limit);
// Whitespace runs become one space, the ends are trimmed, and a text over `limit` characters keeps limit − 1 of
// them followed by "…". Characters are Unicode scalar values.
std::string clip_text(std::string_view text, std::size_t limit);
// "kelm11", then "." and each button's action in order.
std::string category_id(const std::vector<NoticeButton>& buttons);

struct NoticeCategory {
  std::string id;
  std::vector<NoticeButton> buttons;
};

// Every category registered in this run, in order; registering an identifier again moves it to the end with
// the newer buttons.
class NoticeCategories {
 public:
  // Registers one and answers the whole list as it now stands.
  std::vector<NoticeCategory> add(NoticeCategory category);
  std::vector<NoticeCategory> list() const;

 private:
  Guarded<std::vector<NoticeCategory>> list_;
};
NoticeCategories& notice_categories();

// The notifications state: the platform notifier, whose clicks go to `on_click`.
struct Notices {
  std::shared_ptr<notify::Notifier> notifier;
};

// Checks and posts one notice.
Result<void> show_notice(notify::Notifier& notifier, const std::string& id, const std::string& title,
                         const std::string& body, const std::vector<NoticeButton>& buttons);

// What a click needs of the application: the studio window brought forward, the pages told.
struct NoticeHost {
  std::function<void()> raise_studio;  // un-minimise, show, focus; nothing when there is no studio window
  std::function<void(const std::string& event, const OrderedJson& payload)> emit_all;
};
// A click on a notice: ignored unless its id and action are ours; else the studio comes forward and the pages get
// "notice-action" {id, action}.
void notice_clicked(const notify::Click& click, const NoticeHost& host);

// Made at setup: the notifier on the session bus, its clicks handed to `host`.
std::shared_ptr<Notices> make_notices(NoticeHost host, std::string bus_address = {});

void register_notify_commands(Commands& c);

namespace args {
// A list of buttons, each {action, label} (other keys ignored) or [action, label].
template <>
std::expected<std::vector<NoticeButton>, std::string> read<std::vector<NoticeButton>>(const Call& c,
                                                                                      std::string_view key);
}  // namespace args

}  // namespace kelm

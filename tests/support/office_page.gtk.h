#pragma once
// Driving the Office page of the studio a GUI test holds in `shell::driven()`: reaching a place through the sidebar,
// waiting for words in the content area, and pressing buttons and setting fields as a person would.
#include <chrono>
#include <string>

#include "support/course_server.h"
#include "support/signin_service.h"
#include "support/studio.gtk.h"

namespace kelm::testing::office {

// Starts the studio in `shell::driven()` signed in through the double as the staff member `user` named `name` (the
// double's `/v1/me` answers for them, with the fields of `more` added), in a 1360 × 860 window with the sidebar drawn;
// false when a step fails.
bool start_signed_in(CourseServer& server, SignInService& service, const std::string& user, const std::string& name,
                     const Json& more = Json::object());

// A UTC day `offset` days from now, as YYYY-MM-DD.
std::string day_from_now(int offset);

// Reaches a page of the Office as a person does: Office mode chosen on the You page when the sidebar shows another
// mode's places, the unit chosen in the sidebar's switcher when `unit` is given and another unit is shown, then the
// page's place in the sidebar and, where the place shows tabs, its tab (the setup pages through the switcher). `page`
// is the page id: a timetable page ("tt-board", "tt-my") or a unit place ("joining", "rooms", "agency"). Waits until
// the sidebar marks the place as the one shown; false when a step does not work.
bool open_office(const std::string& page, const std::string& unit = "");
// Tells the page that the person's Office roles changed on the server (the event the studio reads them again on) and,
// while the Office's sidebar is drawn, waits until the sidebar has read the person's places again; false when it never
// did.
bool roles_changed();
// Waits until the content area's text holds `text`.
bool page_has(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20));
// Clicks, with the real pointer, the element the script expression `find` gives (false when it gives none).
bool click_found(const std::string& find);
// Presses the first enabled button inside `scope` (a script expression) whose text starts with `text`.
bool press(const std::string& text, const std::string& scope = "document");
// Clicks the field the script expression `find` gives, empties it and types `text` with the real keyboard.
bool type_found(const std::string& find, const std::string& text);
// Sets a date field or a choice as the browser's own picker would: XTest cannot type into them. False when there is
// no such field or it did not take the value.
bool set_value(const std::string& selector, const std::string& value);
// Writes `words` in the studio bar with the real keyboard (the bar's field clicked, the words typed) and sends them
// with Return; false when the field did not take them.
bool send_in_bar(const std::string& words);

}  // namespace kelm::testing::office

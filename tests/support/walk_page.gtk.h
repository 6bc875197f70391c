#pragma once
// Walking the studio a GUI test holds in `shell::driven()` as a person does, against the sample school: places of the
// sidebar, the You page's mode and language, and the crawl in English and Hindi. Screenshots go to
// build/screens/walk/<role>/.
#include <filesystem>
#include <string>

#include "support/sample_school.h"
#include "support/studio.gtk.h"

namespace kelm::testing::walk {

std::filesystem::path shots_of(const std::string& role);
// Clicks, with the real pointer, the first visible element of `selector` whose text starts with `text` ("" for any).
bool click(const std::string& selector, const std::string& text = "");
// Presses the sidebar entry of a place and waits until it is the marked entry with its page drawn.
void open_place(const std::string& role, const std::string& place);
// The You page's mode choice, pressed as a person would: You in the sidebar, then the mode's card.
void choose_mode(const std::string& card);
// The studio's language, chosen on You › Studio by its own name (`you`: the sidebar's You in the current language).
void choose_language(const std::string& you, const std::string& name);
// The crawl in English and in Hindi, from Home, with its views printed; the studio is left in English.
void crawl_both(const std::string& role);
// Starts the driven studio signed in as the school's person of `role`, with the sidebar's places drawn.
void start(SampleSchool& school, SchoolRole role);
// Reaches a teaching place (t-today, t-courses, t-reviews ...) of `studio` by its sidebar entry, first choosing
// Teaching on the You page when the sidebar shows another mode's places; false when a step does not work.
bool open_teaching_place(StudioRun& studio, const std::string& place);
// Chooses the mode whose card on the You page starts with `card` ("Learning", "Teaching"), reaching the You page by
// the sidebar; false when a step does not work.
bool choose_mode_on(StudioRun& studio, const std::string& card);
// The content area's text holds `text` (waiting for it).
bool main_has(const std::string& text);

// Ends the studio before the school it talks to goes (declare it after the school).
struct StudioEnd {
  ~StudioEnd();
};

}  // namespace kelm::testing::walk

#pragma once
// Driving the Office in the shell page as a person would: opening one of its places, waiting for words in the
// content, pressing buttons with the real pointer and choosing in drop-down lists. Acts on `shell::driven()`.
#include <chrono>
#include <string>

namespace kelm::testing::office {

// Opens the Office place `place` (a navigation id such as "tt-juries") of the unit tavrel.
void open_office(const std::string& place);
// Waits until the content area's text holds `text`.
bool page_has(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(20));
// Presses, with the real pointer, the first enabled button whose text starts with `text` inside `scope` (script).
bool press(const std::string& text, const std::string& scope = "document");
// Sets the drop-down list that `selector` finds to `value`, as its own popup would.
void choose(const std::string& selector, const std::string& value);

}  // namespace kelm::testing::office

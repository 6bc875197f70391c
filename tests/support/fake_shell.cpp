/*
 * Appends each emitted event, with its target and payload, to one list under the mutex. Readers
 * get a copy or a count made under the same lock, so what a test holds stays unchanged while
 * further events arrive or clear() empties the list.
 */
#include "support/fake_shell.h"

std::vector<EmittedEvent> FakeShell::events() const {
  std::lock_guard l(m_);
  return events_;
}

std::size_t FakeShell::count(const std::string& event) const {
  std::lock_guard l(m_);
  std::size_t n = 0;
  for (const auto& e : events_) n += e.event == event;
  return n;
}

void FakeShell::clear() {
  std::lock_guard l(m_);
  events_.clear();
}

void FakeShell::emit_to(const std::string& label, const std::string& event, const kelm::Json& payload) {
  std::lock_guard l(m_);
  events_.push_back({label, event, payload});
}

void FakeShell::emit_matching(const std::string& pattern, const std::string& event, const kelm::Json& payload) {
  std::lock_guard l(m_);
  events_.push_back({pattern, event, payload});
}

void FakeShell::emit_all(const std::string& event, const kelm::Json& payload) {
  std::lock_guard l(m_);
  events_.push_back({"*", event, payload});
}

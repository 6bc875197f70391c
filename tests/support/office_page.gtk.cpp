#include "support/office_page.gtk.h"

#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"

namespace kelm::testing::office {

using shell::js;

void open_office(const std::string& place) {
  js("window.dispatchEvent(new CustomEvent('kelm-open-office', { detail: { place: " + Json(place).dump() +
     ", unit: 'tavrel', short: 'Tavrel' } })); return 1;");
}

bool page_has(const std::string& text, std::chrono::seconds limit) {
  return shell::wait_for("return (document.querySelector('.content')?.innerText ?? document.body.innerText).includes(" +
                             Json(text).dump() + ");",
                         limit);
}

bool press(const std::string& text, const std::string& scope) {
  Json found =
      js("document.querySelectorAll('[data-press]').forEach((x) => x.removeAttribute('data-press')); "
         "const b = [..." +
         scope +
         ".querySelectorAll('button')].find((x) => !x.disabled && "
         "x.textContent.trim().startsWith(" +
         Json(text).dump() +
         ")); if (!b) return false; "
         "b.setAttribute('data-press', ''); b.scrollIntoView({block: 'center'}); return true;");
  return found == true && click_element(*shell::driven(), "[data-press]");
}

void choose(const std::string& selector, const std::string& value) {
  js("const s = document.querySelector(" + Json(selector).dump() +
     "); Object.getOwnPropertyDescriptor(HTMLSelectElement.prototype, 'value').set.call(s, " + Json(value).dump() +
     "); s.dispatchEvent(new Event('change', {bubbles: true})); return 1;");
}

}  // namespace kelm::testing::office

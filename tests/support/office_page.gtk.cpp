#include "support/office_page.gtk.h"

#include <gtk/gtk.h>

#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/studio.gtk.h"

namespace kelm::testing::office {

using shell::js;

bool start_signed_in(CourseServer& server, SignInService& service, const std::string& user, const std::string& name) {
  const std::string me = Json({{"username", user}, {"name", name}, {"staff", true}}).dump();
  server.route(SignInService::kApiHost, "/kelm-api/v1/me", [me](const CourseServer::Seen&) {
    CourseServer::Answer a;
    a.body = me;
    return std::optional<CourseServer::Answer>(a);
  });
  StudioRun*& run = shell::driven();
  run = new StudioRun();
  if (!run->wait_loaded("shell")) return false;
  gtk_window_resize(run->shell().window("studio"), 1360, 860);
  if (!signed_in_page(*run, server, service, user) || !run->wait_shell_started()) return false;
  if (!shell::wait_for("return !!document.querySelector('.side-item');")) return false;
  gtk_window_present(run->shell().window("studio"));
  return true;
}

void open_office(const std::string& place) {
  js("window.dispatchEvent(new CustomEvent('kelm-open-office', { detail: { place: " + Json(place).dump() +
     ", unit: 'tavrel', short: 'Tavrel' } })); return 1;");
}

bool page_has(const std::string& text, std::chrono::seconds limit) {
  return shell::wait_for("return (document.querySelector('.content')?.innerText ?? document.body.innerText).includes(" +
                             Json(text).dump() + ");",
                         limit);
}

bool click_found(const std::string& find) {
  Json found = js(
      "document.querySelectorAll('[data-press]').forEach((x) => x.removeAttribute('data-press')); const e = (" + find +
      "); if (!e) return false; e.scrollIntoView({block: 'center'}); e.setAttribute('data-press', ''); return true;");
  return found == true && click_element(*shell::driven(), "[data-press]");
}

bool press(const std::string& text, const std::string& scope) {
  return click_found("[..." + scope +
                     ".querySelectorAll('button')].find((x) => !x.disabled && x.textContent.trim().startsWith(" +
                     Json(text).dump() + "))");
}

void set_value(const std::string& selector, const std::string& value) {
  js("const el = document.querySelector(" + Json(selector).dump() +
     "); const proto = el instanceof HTMLSelectElement ? HTMLSelectElement.prototype : HTMLInputElement.prototype; "
     "Object.getOwnPropertyDescriptor(proto, 'value').set.call(el, " +
     Json(value).dump() +
     "); el.dispatchEvent(new Event('input', {bubbles: true})); el.dispatchEvent(new Event('change', {bubbles: "
     "true})); return 1;");
}

}  // namespace kelm::testing::office

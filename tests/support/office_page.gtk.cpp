#include "support/office_page.gtk.h"

#include <X11/keysym.h>
#include <gtk/gtk.h>

#include <ctime>

#include "support/outbox_page.gtk.h"
#include "support/page_pointer.gtk.h"
#include "support/shell_page.gtk.h"
#include "support/studio.gtk.h"

namespace kelm::testing::office {

using shell::js;

bool start_signed_in(CourseServer& server, SignInService& service, const std::string& user, const std::string& name,
                     const Json& more) {
  Json record = {{"username", user}, {"name", name}, {"staff", true}};
  record.update(more);
  const std::string me = record.dump();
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

std::string day_from_now(int offset) {
  std::time_t t = std::time(nullptr) + offset * 86400;
  std::tm u{};
  gmtime_r(&t, &u);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &u);
  return buf;
}

void open_office(const std::string& place) {
  js("window.dispatchEvent(new CustomEvent('kelm-open-office', { detail: { place: " + Json(place).dump() +
     ", unit: 'tavrel', short: 'Tavrel' } })); return 1;");
}

void open_unit_place(const std::string& place, const std::string& unit) {
  js("window.dispatchEvent(new CustomEvent('kelm-open-office-units', { detail: { place: " + Json(place).dump() +
     ", unit: " + Json(unit).dump() + " } })); return 1;");
}

bool page_has(const std::string& text, std::chrono::seconds limit) {
  return shell::wait_for("return (document.querySelector('.content')?.innerText ?? document.body.innerText).includes(" +
                             Json(text).dump() + ");",
                         limit);
}

bool click_found(const std::string& find) { return kelm::testing::click_found(*shell::driven(), find); }

bool type_found(const std::string& find, const std::string& text) {
  return click_found(find) && type_into(*shell::driven(), "[data-press]", text);
}

bool press(const std::string& text, const std::string& scope) {
  const std::string find = "[..." + scope +
                           ".querySelectorAll('button')].find((x) => !x.disabled && x.textContent.trim().startsWith(" +
                           Json(text).dump() + "))";
  // A screen just opened may still be drawing its buttons.
  return shell::wait_for("return !!(" + find + ");", std::chrono::seconds(20)) && click_found(find);
}

bool send_in_bar(const std::string& words) {
  if (!click_element(*shell::driven(), ".sbar-field")) return false;
  type_text(*shell::driven(), words);
  if (!shell::wait_for("return document.querySelector('.sbar-field')?.value === " + Json(words).dump() + ";"))
    return false;
  press_key(*shell::driven(), XK_Return);
  return true;
}

bool set_value(const std::string& selector, const std::string& value) {
  return js("const el = document.querySelector(" + Json(selector).dump() +
            "); if (!el) return false; Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value').set.call(el, " +
            Json(value).dump() +
            "); el.dispatchEvent(new Event('input', {bubbles: true})); el.dispatchEvent(new Event('change', {bubbles: "
            "true})); return el.value === " +
            Json(value).dump() + ";") == true;
}

}  // namespace kelm::testing::office

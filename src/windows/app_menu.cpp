/*
 * Turns a JSON menu model into menu specs and hands them to the shell, which builds and shows the
 * menu. set_app_menu validates the model, installs it, and then stores the menu handle and a table
 * from item id to index in the shared AppMenu. The state and popup commands depend on those two
 * values, so they have nothing to act on until a menu was installed. Work on the menu itself is
 * posted to the shell, while waiting for the popup happens on the blocking pool. In the other
 * direction, menu_cmd_forwarder sends a chosen item's id to the page as an event.
 */
#include "windows/app_menu.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <future>
#include <memory>

#include "platform/runtime.h"
#include "platform/try.h"

namespace kelm {

namespace {

// Names a native item may carry; read_item drops an item with any other name without an error.
constexpr std::string_view kNativeNames[] = {"cut",  "copy",       "paste",   "selectAll",  "undo",
                                             "redo", "minimize",   "zoom",    "fullscreen", "closeWindow",
                                             "hide", "hideOthers", "showAll", "services",   "quit"};

// Makes the name comparisons case-insensitive. The cast to unsigned char is needed because toupper
// is undefined for negative char values.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The key of an accelerator as a GDK key name.
std::optional<std::string> key_name(std::string_view key) {
  // Matches the character itself, as in "Ctrl+,". The table below matches the spelled-out names,
  // as in "Ctrl+Comma". Plus is absent since it is the separator.
  static const std::pair<std::string_view, std::string_view> kPunctuation[] = {
      {"'", "apostrophe"},   {",", "comma"},      {"-", "minus"}, {".", "period"},
      {"/", "slash"},        {";", "semicolon"},  {"=", "equal"}, {"[", "bracketleft"},
      {"]", "bracketright"}, {"\\", "backslash"}, {"`", "grave"}};
  // The left column must stay in upper case, because the input is upper-cased before the lookup.
  static const std::pair<std::string_view, std::string_view> kCodes[] = {{"COMMA", "comma"},
                                                                         {"PERIOD", "period"},
                                                                         {"SLASH", "slash"},
                                                                         {"SEMICOLON", "semicolon"},
                                                                         {"QUOTE", "apostrophe"},
                                                                         {"BRACKETLEFT", "bracketleft"},
                                                                         {"BRACKETRIGHT", "bracketright"},
                                                                         {"BACKSLASH", "backslash"},
                                                                         {"BACKQUOTE", "grave"},
                                                                         {"EQUAL", "equal"},
                                                                         {"MINUS", "minus"},
                                                                         {"ENTER", "Return"},
                                                                         {"ESCAPE", "Escape"},
                                                                         {"SPACE", "space"},
                                                                         {"TAB", "Tab"},
                                                                         {"BACKSPACE", "BackSpace"},
                                                                         {"DELETE", "Delete"},
                                                                         {"INSERT", "Insert"},
                                                                         {"HOME", "Home"},
                                                                         {"END", "End"},
                                                                         {"PAGEUP", "Page_Up"},
                                                                         {"PAGEDOWN", "Page_Down"},
                                                                         {"ARROWUP", "Up"},
                                                                         {"ARROWDOWN", "Down"},
                                                                         {"ARROWLEFT", "Left"},
                                                                         {"ARROWRIGHT", "Right"}};
  // A single character is settled here: letters come out in lower case, so "K" gives "k", digits
  // stay, and a symbol outside the table fails.
  if (key.size() == 1) {
    auto c = static_cast<unsigned char>(key[0]);
    if (std::isalnum(c)) return std::string(1, static_cast<char>(std::tolower(c)));
    for (auto& [ch, name] : kPunctuation)
      if (key == ch) return std::string(name);
    return std::nullopt;
  }
  std::string k = upper(key);
  for (auto& [code, name] : kCodes)
    if (k == code) return std::string(name);
  // Physical key codes lose their prefix: "KeyA" gives "a", and "Digit1" below gives "1".
  if (k.size() == 4 && k.starts_with("KEY") && std::isalpha(static_cast<unsigned char>(k[3])))
    return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(k[3]))));
  if (k.size() == 6 && k.starts_with("DIGIT") && std::isdigit(static_cast<unsigned char>(k[5])))
    return std::string(1, k[5]);
  // Two or three characters, F followed by digits only. That guarantees stoi a short number, so it
  // can neither throw nor overflow.
  if (k.size() >= 2 && k.size() <= 3 && k[0] == 'F' &&
      std::all_of(k.begin() + 1, k.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    int n = std::stoi(k.substr(1));
    // F1 to F24 pass; "F0" and "F25" fall through to the empty result.
    if (n >= 1 && n <= 24) return "F" + std::to_string(n);
  }
  return std::nullopt;
}

// Unlike a plain lookup, this tells a missing field from one of the wrong type, and the error text
// reaches the caller through read_menu_model.
std::expected<std::string, std::string> text_member(const Json& o, const char* name) {
  auto it = o.find(name);
  if (it == o.end()) return std::unexpected("missing field `" + std::string(name) + "`");
  if (!it->is_string()) return std::unexpected("invalid type: " + args::describe(*it) + ", expected a string");
  return it->get<std::string>();
}

// One item: the first of Sep, Native and Cmd that it fits.
std::expected<std::optional<MenuItemSpec>, std::string> read_item(const Json& item) {
  if (!item.is_object()) return std::unexpected("invalid type: " + args::describe(item) + ", expected a menu item");
  MenuItemSpec spec;
  // A boolean sep settles the item before any other field is looked at. The result has three
  // forms: an error rejects the whole model, an empty optional drops this one item, and a spec is
  // kept.
  if (auto sep = item.find("sep"); sep != item.end() && sep->is_boolean()) {
    spec.kind = MenuItemSpec::Kind::separator;
    return spec;
  }
  auto native = item.find("native");
  auto label = item.find("label");
  // Both fields must be strings. Otherwise the item is tried as a command below, where a missing
  // id or enabled flag makes it an error.
  if (native != item.end() && native->is_string() && label != item.end() && label->is_string()) {
    std::string name = native->get<std::string>();
    // An unknown native name leaves the item out and the rest of the menu intact.
    if (std::find(std::begin(kNativeNames), std::end(kNativeNames), name) == std::end(kNativeNames))
      return std::optional<MenuItemSpec>{};
    spec.kind = MenuItemSpec::Kind::native;
    spec.name = name;
    spec.label = label->get<std::string>();
    return spec;
  }
  auto id = text_member(item, "id");
  auto text = text_member(item, "label");
  auto enabled = item.find("enabled");
  auto accel = item.find("accel");
  // The accelerator may be absent, null or a string; another type rejects the model.
  bool accel_ok = accel == item.end() || accel->is_null() || accel->is_string();
  if (!id || !text || enabled == item.end() || !enabled->is_boolean() || !accel_ok)
    return std::unexpected(std::string("data did not match any variant of untagged enum ItemModel"));
  // A well-formed item with an unacceptable id is dropped, not reported, so no command item enters
  // the table with an id that menu_cmd_forwarder would ignore.
  if (!is_menu_item_id(*id)) return std::optional<MenuItemSpec>{};
  spec.kind = MenuItemSpec::Kind::command;
  spec.id = *id;
  spec.label = *text;
  spec.enabled = enabled->get<bool>();
  // An accelerator that cannot be parsed costs the item its shortcut only; the item itself stays.
  if (accel != item.end() && accel->is_string()) spec.accel = parse_accelerator(accel->get<std::string>()).value_or("");
  return spec;
}

}  // namespace

// One to 32 characters, lower-case ASCII letters and hyphens. The same rule guards ids coming in
// with the model and ids going out as events.
bool is_menu_item_id(std::string_view id) {
  return !id.empty() && id.size() <= 32 &&
         std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'a' && c <= 'z') || c == '-'; });
}

// Splits at plus signs, reads all parts but the last as modifiers and the last as the key:
// "CmdOrCtrl+Shift+K" gives "<Primary><Shift>k". An unknown modifier or key fails the whole text.
std::optional<std::string> parse_accelerator(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t at = 0;;) {
    auto plus = text.find('+', at);
    // A '+' right after another (or at the end) is the key itself only when it is the last part; '+' is not a key
    // the model names, so any empty part fails.
    parts.push_back(text.substr(at, plus == std::string_view::npos ? std::string_view::npos : plus - at));
    if (plus == std::string_view::npos) break;
    at = plus + 1;
  }
  // Catches a trailing plus: "Ctrl++" splits into "Ctrl" and two empty parts. An empty part
  // further left, as in "Ctrl++K", matches no modifier below and fails there.
  if (parts.empty() || parts.back().empty()) return std::nullopt;
  bool primary = false, control = false, alt = false, shift = false;
  // Flags and not text are collected, so a repeated modifier is harmless and the output order is
  // fixed whatever the input order was.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string m = upper(parts[i]);
    // The Command key of the model is this desktop's primary modifier, Control.
    if (m == "CMD" || m == "COMMAND" || m == "SUPER" || m == "META" || m == "CMDORCTRL" || m == "CMDORCONTROL" ||
        m == "COMMANDORCTRL" || m == "COMMANDORCONTROL")
      primary = true;
    else if (m == "CTRL" || m == "CONTROL")
      control = true;
    else if (m == "ALT" || m == "OPTION")
      alt = true;
    else if (m == "SHIFT")
      shift = true;
    else
      return std::nullopt;
  }
  auto key = key_name(parts.back());
  if (!key) return std::nullopt;
  std::string out;
  if (primary) out += "<Primary>";
  // Primary already is Control on this desktop, so "Cmd+Ctrl+K" gives "<Primary>k" and names the
  // modifier once.
  if (control && !primary) out += "<Control>";
  if (alt) out += "<Alt>";
  if (shift) out += "<Shift>";
  return out + *key;
}

// Expects an array of submenus, each with a label and an items array. The first error ends the
// reading, so callers get the complete list or none of it.
std::expected<std::vector<SubmenuSpec>, std::string> read_menu_model(const Json& model) {
  if (!model.is_array()) return std::unexpected("invalid type: " + args::describe(model) + ", expected a sequence");
  std::vector<SubmenuSpec> out;
  for (const auto& sub : model) {
    if (!sub.is_object())
      return std::unexpected("invalid type: " + args::describe(sub) + ", expected struct SubmenuModel");
    auto label = TRY(text_member(sub, "label"));
    auto items = sub.find("items");
    if (items == sub.end()) return std::unexpected(std::string("missing field `items`"));
    if (!items->is_array()) return std::unexpected("invalid type: " + args::describe(*items) + ", expected a sequence");
    SubmenuSpec spec{label, {}};
    for (const auto& item : *items) {
      auto read = TRY(read_item(item));
      // Dropped items leave no gap. A submenu whose items were all dropped still stays in the
      // result, with an empty list.
      if (read) spec.items.push_back(std::move(*read));
    }
    out.push_back(std::move(spec));
  }
  return out;
}

// Checks the id before it reaches the page, and does nothing when there is no shell.
void menu_cmd_forwarder(const std::string& id) {
  if (!is_menu_item_id(id)) return;
  if (Shell* sh = shell()) sh->emit_to("shell", "menu-cmd", Json(id));
}

namespace {

// Validates, numbers the command items, installs the menu through the shell and stores the result.
// Errors in the model are reported as invalid arguments of the calling command.
rt::Awaitable<Result<void>> set_app_menu(AppMenu& state, const Call& call, const Json& model) {
  auto read = read_menu_model(model);
  if (!read) co_return fail(args::invalid_args("model", call.cmd, read.error()));
  // One to eight submenus are accepted; the number of items is not limited here.
  if (read->empty() || read->size() > 8) co_return fail("not a menu");
  Shell* sh = shell();
  if (!sh) co_return fail("the window's event loop is gone");
  std::map<std::string, std::size_t> table;
  // Only command items are counted, across all submenus and in model order; separators and native
  // items take no number. With commands a, b, a the table holds a = 2 and b = 1. The shell is
  // later addressed by these indexes, so its numbering must follow the same rule.
  std::size_t index = 0;
  for (const auto& sub : *read)
    for (const auto& item : sub.items)
      if (item.kind == MenuItemSpec::Kind::command) table[item.id] = index++;  // a later item of an id wins
  // Starts out as the error, which stays the answer unless the posted callback replaces it.
  std::expected<std::uint64_t, std::string> installed = std::unexpected(std::string("the window's event loop is gone"));
  sh->post_and_wait([&] { installed = sh->install_app_menu(*read); }, std::chrono::seconds(10));
  // A failed install returns here, before either value is stored, so the state keeps describing
  // the previous menu.
  state.menu.set(CO_TRY(std::move(installed)));
  state.items.set(std::move(table));
  co_return Result<void>{};
}

// Opens the installed menu at a position and reports whether it came up. It fails early when no
// menu was installed or the "studio" window does not exist.
rt::Awaitable<Result<void>> app_menu_popup(AppMenu& state, double x, double y) {
  // Not-a-number becomes 0 and everything else is held within 0 to 10000, so -5 gives 0 and
  // infinity gives 10000. NaN needs its own test because clamp would let it through.
  auto clamp = [](double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 10000.0); };
  auto menu = state.menu.get();
  if (!menu) co_return fail("no menu yet");
  Shell* sh = shell();
  // A missing shell gives an empty list and thus ends in "no window", which is why sh can be used
  // without a test further down.
  auto windows = sh ? sh->window_labels() : std::vector<std::string>{};
  if (std::find(windows.begin(), windows.end(), "studio") == windows.end()) co_return fail("no window");
  // The promise and the flag are shared because the shell's callback may run after this coroutine
  // has stopped waiting and returned.
  auto shown = std::make_shared<std::promise<std::expected<void, std::string>>>();
  // A promise accepts one value and throws on a second, so the flag lets only the first report
  // through.
  auto once = std::make_shared<std::once_flag>();
  std::uint64_t handle = *menu;
  double px = clamp(x), py = clamp(y);
  // Everything is captured by value, since the posted work can outlive this coroutine's locals.
  sh->post([sh, handle, px, py, shown, once] {
    sh->popup_app_menu(handle, px, py, [shown, once](std::expected<void, std::string> r) {
      std::call_once(*once, [&] { shown->set_value(std::move(r)); });
    });
  });
  auto future = std::make_shared<std::future<std::expected<void, std::string>>>(shown->get_future());
  // The call is answered once the menu is up, not when it closes: the person may keep it open for long, and the
  // page's later calls must not wait behind it. The wait is on the blocking pool.
  auto wait = [future]() -> std::expected<void, std::string> {
    // No report within ten seconds counts as success; only an error that arrives in time reaches
    // the page.
    if (future->wait_for(std::chrono::seconds(10)) != std::future_status::ready) return {};
    try {
      return future->get();
    } catch (const std::future_error&) {
      return {};
    }
  };
  auto r = co_await rt::on_blocking_pool(std::move(wait));
  CO_TRY(std::move(r));
  co_return Result<void>{};
}

}  // namespace

// The commands share the AppMenu registered as "state". Installing a menu fills it; the other two
// only read it.
void register_app_menu_commands(Commands& c) {
  using namespace cmd;
  c.task("set_app_menu", reads(shared<AppMenu>("state"), caller, arg<Json>("model")),
         [](AppMenu& state, const Call& call, const Json& model) -> rt::Awaitable<Result<void>> {
           auto work = set_app_menu(state, call, model);
           co_return co_await std::move(work);
         });
  c.task("app_menu_state", reads(shared<AppMenu>("state"), caller, arg<Json>("enabled")),
         [](AppMenu& state, const Call& call, const Json& enabled) -> rt::Awaitable<Result<void>> {
           // The whole map is checked before anything is posted, so one value that is not a
           // boolean leaves all items unchanged.
           if (!enabled.is_object())
             co_return fail(args::invalid_args("enabled", call.cmd,
                                               "invalid type: " + args::describe(enabled) + ", expected a map"));
           for (const auto& v : enabled)
             if (!v.is_boolean())
               co_return fail(args::invalid_args("enabled", call.cmd,
                                                 "invalid type: " + args::describe(v) + ", expected a boolean"));
           // Ids are turned into indexes first and posted afterwards, which keeps calls to the
           // shell out of the access to the table.
           std::vector<std::pair<std::size_t, bool>> wanted;
           state.items.with([&](const std::map<std::string, std::size_t>& items) {
             for (auto it = enabled.begin(); it != enabled.end(); ++it)
               if (auto found = items.find(it.key()); found != items.end())
                 wanted.emplace_back(found->second, it->get<bool>());
           });
           auto menu = state.menu.get();
           Shell* sh = shell();
           // Without a menu or a shell the call still succeeds and changes nothing. The changes
           // are posted without waiting, so the answer can arrive before the menu shows them.
           if (menu && sh)
             for (auto [index, on] : wanted)
               sh->post([sh, handle = *menu, index, on] { sh->set_menu_item_enabled(handle, index, on); });
           co_return Result<void>{};
         });
  c.task("app_menu_popup", reads(shared<AppMenu>("state"), arg<double>("x"), arg<double>("y")),
         [](AppMenu& state, double x, double y) -> rt::Awaitable<Result<void>> {
           auto work = app_menu_popup(state, x, y);
           co_return co_await std::move(work);
         });
}

}  // namespace kelm

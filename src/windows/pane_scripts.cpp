/*
 * Runs short scripts in a pane's web page and turns what comes back into command answers. Most
 * commands take the same path: ask_pane finds the open pane's label, eval_in_pane hands the script
 * to the shell and waits for one text, the text is read as JSON, and a checker lets only the
 * expected shape through. A failed pane lookup reaches the caller as an error, while a missing
 * shell, a late answer or an odd value becomes false, null or an empty text. lesson_pause sends
 * its script without waiting for an answer, and pane_info reads the title and address through the
 * shell instead of a script.
 */
#include "windows/pane_scripts.h"

#include "platform/json_compact.h"
#include "platform/url.h"
#include "windows/page_answers.h"
#include "windows/panes.h"
#include "platform/try.h"

namespace kelm {

// An input counts as typing unless its type is in the list, so one without a type attribute is
// taken as 'text' and gives true. Each script here wraps its value in JSON.stringify because the
// shell's answer must be a text.
const char* const kTypingScript =
    "JSON.stringify((function(){var a=document.activeElement;if(!a)return false;if(a.isContentEditable)return "
    "true;var t=a.tagName;if(t==='TEXTAREA'||t==='SELECT')return true;if(t!=='INPUT')return false;return "
    "['button','checkbox','radio','submit','reset','range','color','file','image'].indexOf((a.getAttribute('type')"
    "||'text').toLowerCase())<0;})())";

// Reads the first list that is not hidden. An entry with no finite time or no text is skipped, and
// the loop stops at 600 lines or before the texts would pass 60000 characters together, so a line
// is kept whole or left out. With no visible list the answer is an empty one, which
// passages_answer accepts.
const char* const kPassagesScript =
    "JSON.stringify((function(){var ls=document.querySelectorAll('.kelm-passages'),l=null;for(var "
    "i=0;i<ls.length;i++){if(!ls[i].hidden){l=ls[i];break;}}if(!l)return {lang:'',lines:[]};var "
    "out={lang:l.getAttribute('data-lang')||'',lines:[]};var it=l.querySelectorAll('li[data-t]'),n=0;for(var "
    "k=0;k<it.length&&out.lines.length<600;k++){var s=Number(it[k].getAttribute('data-t'));if(!isFinite(s))continue;"
    "var p=it[k].querySelector('p'),x=p?p.textContent.trim():'';if(!x)continue;if(n+x.length>60000)break;n+=x.length;"
    "out.lines.push([s,x]);}return out;})())";

const char* const kMomentScript =
    "JSON.stringify(typeof window.kxLessonMoment === 'function' ? window.kxLessonMoment() : null)";

// `now` ends as the last entry whose time is not after the player's, and the answer holds it with
// one neighbour on each side, leaving out a neighbour more than 30 seconds away. With entries at
// 0, 10 and 50 and the player at 12, `now` is 1: the entries at 0 and 10 are kept and 50 is
// dropped, being 38 away. Before the first entry `now` stays -1 and only entry 0 is looked at.
// Texts are cut to 2000 characters in total.
const char* const kCaptionsScript =
    "JSON.stringify((function(){var m=typeof window.kxLessonMoment==='function'?window.kxLessonMoment():null;if(!m||"
    "typeof m.t!=='number')return null;var ls=document.querySelectorAll('.kelm-passages'),l=null;for(var "
    "i=0;i<ls.length;i++){if(!ls[i].hidden){l=ls[i];break;}}var "
    "out={t:m.t,lang:l?(l.getAttribute('data-lang')||''):'',lines:[]};if(!l)return out;var "
    "it=l.querySelectorAll('li[data-t]'),now=-1;for(var j=0;j<it.length;j++){if(Number(it[j].getAttribute('data-t'))"
    "<=m.t)now=j;}var n=0;for(var k=Math.max(0,now-1);k<it.length&&k<=now+1;k++){var "
    "s=Number(it[k].getAttribute('data-t'));if(k!==now&&Math.abs(s-m.t)>30)continue;var "
    "p=it[k].querySelector('p'),x=p?p.textContent.trim():'';if(!x)continue;if(n+x.length>2000)x=x.slice(0,Math.max(0,"
    "2000-n));n+=x.length;out.lines.push([s,x]);if(n>=2000)break;}return out;})())";

const char* const kPauseScript = "void (typeof window.kxLessonPause === 'function' && window.kxLessonPause())";

namespace {

// A page without the hook gives null rather than a script error, and hook_answer passes that on as
// null.
constexpr std::string_view kHookTemplate = "JSON.stringify(typeof window.FN==='function'?window.FN(ARGS):null)";

// The search goes on after the inserted text, so a replacement that contains `from` is not
// replaced again and the loop ends.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Page values pass through as data: written out again compact, keys sorted, never spliced into anything.
OrderedJson compact(const Json& value) {
  return raw_json_answer(value.dump());
}

}  // namespace

// The label and script are taken by value because the coroutine and the step it hands over can
// outlast the caller's own strings.
rt::Awaitable<std::optional<Json>> eval_in_pane(std::string label, std::string script,
                                                std::chrono::milliseconds limit) {
  // This runs before the wait begins. Without a shell, or when the shell refuses the script, the
  // error ends the wait at once instead of after the full limit.
  std::function<std::expected<void, std::string>(std::function<void(std::string)>)> start =
      [label, script](std::function<void(std::string)> send) -> std::expected<void, std::string> {
    Shell* sh = shell();
    if (!sh) return std::unexpected(std::string(kNoEventLoop));
    return sh->eval_for_text(label, script, std::move(send));
  };
  auto waiting = await_main_thread_answer<std::string>(std::move(start), limit);
  auto got = co_await std::move(waiting);
  // Not delivered, wait failed, out of time and no text all end here as none, so callers cannot
  // tell them apart.
  if (!got.answer) co_return std::nullopt;
  co_return parse_json_text(*got.answer);
}

// FN stands twice in the template and both are replaced. With kxLessonSeek and "90" the call
// becomes window.kxLessonSeek(90). Both texts enter the script as code, so callers must pass fixed
// names and arguments they built themselves.
std::string hook_script(std::string_view hook, std::string_view args) {
  std::string script(kHookTemplate);
  replace_all(script, "FN", hook);
  replace_all(script, "ARGS", args);
  return script;
}

// 5 and 12 give "5,12", and neither gives "null". One end alone, 12 and 12, or 12 and 5 give
// kBadLoop, since the start must be strictly before the end.
Result<std::string> loop_arguments(std::optional<std::uint32_t> a, std::optional<std::uint32_t> b) {
  if (!a && !b) return std::string("null");
  if (a && b && *a < *b) return std::to_string(*a) + "," + std::to_string(*b);
  return fail(kBadLoop);
}

bool typing_answer(const std::optional<Json>& answer) {
  return answer && answer->is_boolean() && answer->get<bool>();
}

OrderedJson hook_answer(const std::optional<Json>& answer) {
  if (answer && answer->is_boolean()) return answer->get<bool>();
  return nullptr;
}

// Only the presence of an array under "lines" is checked. Its entries and the other fields go
// through as the page gave them.
OrderedJson passages_answer(const std::optional<Json>& answer) {
  if (!answer || !answer->is_object()) return nullptr;
  auto lines = answer->find("lines");
  if (lines == answer->end() || !lines->is_array()) return nullptr;
  return compact(*answer);
}

// A time of 12 passes, while 12.5 and -1 give null for the whole answer, not just for the time.
OrderedJson moment_answer(const std::optional<Json>& answer) {
  if (!answer || !answer->is_object()) return nullptr;
  auto t = answer->find("t");
  // A whole number written without sign, fraction or exponent is the only kind the reader keeps unsigned.
  if (t == answer->end() || !t->is_number_unsigned()) return nullptr;
  return compact(*answer);
}

namespace {

using S = std::string;
using OptU32 = std::optional<std::uint32_t>;

// The label of the open pane, or the lookup's error, then the page's answer to `script`.
rt::Awaitable<Result<std::optional<Json>>> ask_pane(Studio& studio, const S& key, std::string script) {
  // The lookup's error leaves here before any script is sent, which keeps "no such pane" apart
  // from a page that stays silent.
  auto label = CO_TRY(open_pane_label(studio, key));
  auto work = eval_in_pane(label, std::move(script));
  co_return co_await std::move(work);
}

// The key and arguments are by value because some commands return this coroutine without awaiting
// it themselves. `hook` is only a view, so its text must outlive the call; the commands pass
// literals.
rt::Awaitable<Result<OrderedJson>> run_hook(Studio& studio, S key, std::string_view hook, std::string args) {
  auto work = ask_pane(studio, key, hook_script(hook, args));
  auto answer_or_error = co_await std::move(work);
  auto answer = CO_TRY(std::move(answer_or_error));
  co_return hook_answer(answer);
}

// Once the pane is found, this gives an answer whatever the page does: a title or address that
// cannot be had is left as an empty text.
rt::Awaitable<Result<OrderedJson>> pane_info(Studio& studio, S key) {
  auto label = CO_TRY(open_pane_label(studio, key));
  // The address read waits for the main thread too: on the blocking pool, and the shell bounds it.
  std::function<Result<std::optional<std::string>>()> read_url = [label =
                                                                      label]() -> Result<std::optional<std::string>> {
    Shell* sh = shell();
    return sh ? sh->view_url(label) : std::nullopt;
  };
  auto reading = run_blocking<std::optional<std::string>>(std::move(read_url), "pane_info");
  auto address = co_await std::move(reading);
  std::string url;
  // The first test is for a blocking read that failed, the second for a view that gave no address.
  // An address that does not parse leaves `url` empty, and one that does is given in the parser's
  // normal form.
  if (address && *address)
    if (auto parsed = url::parse(**address)) url = parsed->href();
  std::function<std::expected<void, std::string>(std::function<void(std::string)>)> start =
      [label = label](std::function<void(std::string)> send) -> std::expected<void, std::string> {
    Shell* sh = shell();
    if (!sh) return std::unexpected(std::string(kNoEventLoop));
    return sh->read_view_title(label, std::move(send));
  };
  // The title arrives through the same one-answer channel as a script's value, but with the
  // shorter limit of two seconds.
  auto waiting = await_main_thread_answer<std::string>(std::move(start), kTitleLimit);
  auto title = co_await std::move(waiting);
  OrderedJson info = OrderedJson::object();
  info["title"] = title.answer.value_or("");
  info["url"] = url;
  co_return info;
}

}  // namespace

void register_pane_script_commands(Commands& c) {
  using namespace cmd;
  c.task("pane_typing", reads(shared<Studio>("studio"), arg<S>("key")),
         [](Studio& studio, const S& key) -> rt::Awaitable<Result<bool>> {
           auto work = ask_pane(studio, key, kTypingScript);
           auto answer_or_error = co_await std::move(work);
           auto answer = CO_TRY(std::move(answer_or_error));
           co_return typing_answer(answer);
         });
  c.task("pane_info", reads(shared<Studio>("studio"), arg<S>("key")),
         [](Studio& studio, const S& key) { return pane_info(studio, key); });
  c.task("lesson_passages", reads(shared<Studio>("studio"), arg<S>("key")),
         [](Studio& studio, const S& key) -> rt::Awaitable<Result<OrderedJson>> {
           auto work = ask_pane(studio, key, kPassagesScript);
           auto answer_or_error = co_await std::move(work);
           auto answer = CO_TRY(std::move(answer_or_error));
           co_return passages_answer(answer);
         });
  c.task("lesson_play", reads(shared<Studio>("studio"), arg<S>("key"), arg<std::optional<bool>>("muted")),
         [](Studio& studio, const S& key, const std::optional<bool>& muted) {
           // Without `muted`, or with false, the hook is called with no argument at all rather
           // than with false.
           return run_hook(studio, key, "kxLessonPlay", muted.value_or(false) ? "true" : "");
         });
  c.task("lesson_seek", reads(shared<Studio>("studio"), arg<S>("key"), arg<std::uint32_t>("t")),
         [](Studio& studio, const S& key, std::uint32_t t) {
           // The argument is written from a number, so only digits can enter the script.
           return run_hook(studio, key, "kxLessonSeek", std::to_string(t));
         });
  c.task("lesson_loop", reads(shared<Studio>("studio"), arg<S>("key"), arg<OptU32>("a"), arg<OptU32>("b")),
         [](Studio& studio, const S& key, OptU32 a, OptU32 b) -> rt::Awaitable<Result<OrderedJson>> {
           // The pair is checked before the pane is looked up.
           auto args = CO_TRY(loop_arguments(a, b));
           auto work = run_hook(studio, key, "kxLessonLoop", args);
           co_return co_await std::move(work);
         });
  c.task("lesson_unmute", reads(shared<Studio>("studio"), arg<S>("key")),
         [](Studio& studio, const S& key) { return run_hook(studio, key, "kxLessonUnmute", ""); });
  c.task("lesson_pause", reads(shared<Studio>("studio"), arg<S>("key")),
         [](Studio& studio, const S& key) -> rt::Awaitable<Result<void>> {
           auto label = CO_TRY(open_pane_label(studio, key));
           // Nothing is awaited and the shell's result is dropped, so the command succeeds even
           // when the page has no pause hook or there is no shell. Only the pane lookup can fail
           // it.
           if (Shell* sh = shell()) (void)sh->eval(label, kPauseScript);
           co_return Result<void>{};
         });
  c.task("lesson_moment", reads(shared<Studio>("studio"), arg<S>("key")),
         [](Studio& studio, const S& key) -> rt::Awaitable<Result<OrderedJson>> {
           auto work = ask_pane(studio, key, kMomentScript);
           auto answer_or_error = co_await std::move(work);
           auto answer = CO_TRY(std::move(answer_or_error));
           co_return moment_answer(answer);
         });
  c.task("lesson_captions", reads(shared<Studio>("studio"), arg<S>("key")),
         [](Studio& studio, const S& key) -> rt::Awaitable<Result<OrderedJson>> {
           auto work = ask_pane(studio, key, kCaptionsScript);
           auto answer_or_error = co_await std::move(work);
           auto answer = CO_TRY(std::move(answer_or_error));
           // Captions share the moment check because their object carries "t" as well, so "lines"
           // goes through unchecked.
           co_return moment_answer(answer);
         });
}

}  // namespace kelm

#include "core/commands.h"

namespace kelm {

void Commands::quick(std::string name, QuickBody body) {
  table_.insert_or_assign(std::move(name), Entry{CommandKind::quick, std::move(body), {}});
}

void Commands::task(std::string name, TaskBody body) {
  table_.insert_or_assign(std::move(name), Entry{CommandKind::task, {}, std::move(body)});
}

bool Commands::has(std::string_view name) const { return table_.find(name) != table_.end(); }

std::optional<CommandKind> Commands::kind(std::string_view name) const {
  auto it = table_.find(name);
  if (it == table_.end()) return std::nullopt;
  return it->second.kind;
}

std::vector<std::string> Commands::names() const {
  std::vector<std::string> out;
  for (const auto& [name, _] : table_) out.push_back(name);
  return out;
}

bool Commands::dispatch(Call call) const {
  auto it = table_.find(call.cmd);
  if (it == table_.end()) return false;
  const Entry& e = it->second;
  if (e.kind == CommandKind::quick) {
    if (auto decoded = decode_payload(call); !decoded) {
      call.answer(std::unexpected(std::move(decoded.error())));
      return true;
    }
    Answer a;
    try {
      a = e.quick(call);
    } catch (...) {
      log_caught_failure(std::current_exception(), call.cmd);
      a = std::unexpected(std::string(kCoreFailureText));
    }
    call.answer(std::move(a));
    return true;
  }
  // The task owns the call; nothing waits for it or cancels it.
  auto respond = call.respond;
  auto where = call.cmd;
  rt::spawn(
      [body = e.task, call = std::move(call)]() mutable -> rt::Awaitable<void> {
        auto respond = call.respond;
        // The arguments are decoded here, on the runtime, so that a large payload never holds the main thread.
        if (auto decoded = decode_payload(call); !decoded) {
          (*respond)(std::unexpected(std::move(decoded.error())));
          co_return;
        }
        Answer a = co_await body(std::move(call));
        (*respond)(std::move(a));
      },
      [respond, where](std::exception_ptr ex) {
        log_caught_failure(ex, where);
        (*respond)(std::unexpected(std::string(kCoreFailureText)));
      });
  return true;
}

namespace {

void route_call(const Commands& table, Call call, std::string_view app_origin) {
  if (!table.has(call.cmd) || !permissions::view_granted(call.label, call.origin, app_origin)) {
    call.answer(std::unexpected(permissions::refusal(call.cmd)));
    return;
  }
  // Quick commands read their arguments here on the main thread; a task command's arguments wait for its task.
  if (table.kind(call.cmd) != CommandKind::task) {
    if (auto decoded = decode_payload(call); !decoded) return call.answer(std::unexpected(std::move(decoded.error())));
  }
  std::string name = call.cmd;
  auto respond = call.respond;
  if (!table.dispatch(std::move(call))) (*respond)(std::unexpected(permissions::not_found(name)));
}

}  // namespace

void handle_invoke(const Commands& table, Call call, std::string_view app_origin) {
  // This runs inside the web view's message signal: an exception leaving it would end the process. The call is
  // answered once, so the fixed text goes out only when nothing has answered yet.
  auto respond = call.respond;
  std::string where = call.cmd;
  try {
    route_call(table, std::move(call), app_origin);
  } catch (...) {
    log_caught_failure(std::current_exception(), where);
    (*respond)(std::unexpected(std::string(kCoreFailureText)));
  }
}

}  // namespace kelm

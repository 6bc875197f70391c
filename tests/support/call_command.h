#pragma once
// Runs one command of a table the way the dispatcher does and waits for its answer (tests only).
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

#include "core/studio.h"

// The value of an answer as the page reads it: a raw answer's text parsed back into JSON.
inline kelm::Answer answer_json(kelm::Answer a) {
  if (a && kelm::is_raw_json_answer(*a)) return kelm::OrderedJson::parse(kelm::raw_json_text(*a));
  return a;
}

inline kelm::Answer call_command(const kelm::Commands& table, const std::string& cmd, kelm::Json args) {
  auto answer = std::make_shared<std::promise<kelm::Answer>>();
  auto got = answer->get_future();
  kelm::Call call;
  call.cmd = cmd;
  call.payload = std::move(args);
  call.label = "shell";
  call.respond = std::make_shared<kelm::Responder>([answer](kelm::Answer a) { answer->set_value(std::move(a)); });
  if (!table.dispatch(std::move(call))) throw std::runtime_error("no command " + cmd);
  if (got.wait_for(std::chrono::seconds(60)) != std::future_status::ready) throw std::runtime_error("no answer");
  return answer_json(got.get());
}

#pragma once
// Passing a failure on in one word. TRY(step) answers the step's error at once when the step failed and is
// otherwise its value; CO_TRY does the same in a coroutine. Both work for any std::expected (Result<T> too):
//
//   auto folder = TRY(outbox_user_dir(scope, user));
//   TRY(write_file_atomically(path, text));
//   auto answered = co_await api_call(env, auth, "GET", "/v1/me", std::nullopt);
//   auto me = CO_TRY(std::move(answered));
//
// They are GNU statement expressions (g++ and clang). g++ 12 cannot compile a co_await inside one, so a coroutine
// awaits into a local first and hands that to CO_TRY.
#include <expected>
#include <utility>

#define TRY(...)                                                                        \
  ({                                                                                    \
    auto kelm_try_result_ = (__VA_ARGS__);                                              \
    if (!kelm_try_result_) return std::unexpected(std::move(kelm_try_result_).error()); \
    std::move(kelm_try_result_).value();                                                \
  })

#define CO_TRY(...)                                                                        \
  ({                                                                                       \
    auto kelm_try_result_ = (__VA_ARGS__);                                                 \
    if (!kelm_try_result_) co_return std::unexpected(std::move(kelm_try_result_).error()); \
    std::move(kelm_try_result_).value();                                                   \
  })

#pragma once
// JSON value types used across the core. Free-form maps sort their keys (nlohmann::json);
// records with a fixed field order use OrderedJson.
#include <nlohmann/json.hpp>
#include <optional>

namespace kelm {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

// An optional field of a record: its value, or null when absent.
template <class T>
OrderedJson or_null(const std::optional<T>& v) {
  return v ? OrderedJson(*v) : OrderedJson(nullptr);
}
}  // namespace kelm

#pragma once
// JSON value types used across the core. Free-form maps sort their keys (nlohmann::json);
// records with a fixed field order use OrderedJson.
#include <nlohmann/json.hpp>

namespace kelm {
using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;
}  // namespace kelm

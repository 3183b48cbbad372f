#pragma once
// JSON values with object keys kept in the order read, the typed readers every program uses,
// and the writer that matches the desktop's JSON writer byte for byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace common {

// Any JSON value; objects keep their keys in the order read or inserted.
using JsonValue = nlohmann::ordered_json;
// A JsonValue that holds an object.
using JsonObject = nlohmann::ordered_json;

inline JsonObject emptyObject() { return JsonObject::object(); }

// Deeper documents are refused, as the desktop's own parser refuses them.
inline constexpr int kMaxJsonDepth = 512;

// Parses UTF-8 text. Nothing for invalid JSON (invalid UTF-8 included), nesting deeper than
// maxDepth, or a top level that is not an object.
std::optional<JsonObject> parseJsonObject(std::string_view bytes, int maxDepth = kMaxJsonDepth);

// Typed readers. A member of another type than the one asked for counts as absent.
// Booleans and numbers are distinct kinds: true is not 1 and 1 is not true.
// An integer is a number without a fractional part inside the signed 64-bit range (2.0 is 2,
// 2.5 and 1e300 are absent).
std::optional<std::string> stringMember(const JsonObject& obj, std::string_view key);
std::optional<bool> boolMember(const JsonObject& obj, std::string_view key);
std::optional<double> numberMember(const JsonObject& obj, std::string_view key);
std::optional<int64_t> integerMember(const JsonObject& obj, std::string_view key);
// The member when it is an object, else nothing.
const JsonObject* objectMember(const JsonObject& obj, std::string_view key);

enum class KeyOrder { AsStored, Sorted };

// Compact text: no spaces or line breaks. "/" is written "\/", other characters beyond ASCII as
// UTF-8, control characters escaped. Sorted keys use plain byte order of the UTF-8 keys.
// Non-finite numbers are written as null, invalid UTF-8 as U+FFFD, so the text is always JSON.
std::string writeJson(const JsonValue& value, KeyOrder order);
// One string as a JSON string literal, quotes included, escaped like writeJson.
std::string writeJsonString(std::string_view utf8);

}  // namespace common

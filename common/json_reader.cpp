#include <cmath>
#include <limits>

#include "common/json.h"

namespace common {

namespace {

// Deepest nesting of arrays and objects, counted outside strings; stops early past the limit.
bool nestingWithinLimit(std::string_view bytes, int maxDepth) {
  int depth = 0;
  bool inString = false;
  for (size_t i = 0; i < bytes.size(); ++i) {
    char c = bytes[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > maxDepth) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::optional<JsonObject> parseJsonObject(std::string_view bytes, int maxDepth) {
  // A raw NUL is never valid JSON text; the library parser would stop at it and accept the rest.
  if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
  if (!nestingWithinLimit(bytes, maxDepth)) return std::nullopt;
  JsonValue v = JsonValue::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded() || !v.is_object()) return std::nullopt;
  return v;
}

namespace {
const JsonValue* member(const JsonObject& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  if (it == obj.end()) return nullptr;
  return &*it;
}
}  // namespace

std::optional<std::string> stringMember(const JsonObject& obj, std::string_view key) {
  const JsonValue* v = member(obj, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<bool> boolMember(const JsonObject& obj, std::string_view key) {
  const JsonValue* v = member(obj, key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<double> numberMember(const JsonObject& obj, std::string_view key) {
  const JsonValue* v = member(obj, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<int64_t> integerMember(const JsonObject& obj, std::string_view key) {
  const JsonValue* v = member(obj, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  if (v->is_number_integer()) {
    if (v->is_number_unsigned()) {
      auto u = v->get<uint64_t>();
      if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
      return static_cast<int64_t>(u);
    }
    return v->get<int64_t>();
  }
  double d = v->get<double>();
  if (!std::isfinite(d) || d != std::trunc(d)) return std::nullopt;
  // 2^63 is the first double outside the range; -2^63 is inside.
  if (d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
  return static_cast<int64_t>(d);
}

const JsonObject* objectMember(const JsonObject& obj, std::string_view key) {
  const JsonValue* v = member(obj, key);
  if (v == nullptr || !v->is_object()) return nullptr;
  return v;
}

}  // namespace common

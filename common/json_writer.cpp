// Our own writer: it must match the desktop's JSON writer byte for byte ("\/" for the solidus,
// UTF-8 unescaped, sorted keys on demand), which no library writer does.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include <unicode/utf8.h>

#include "common/json.h"

namespace common {

namespace {

void appendEscaped(std::string& out, std::string_view s) {
  out.push_back('"');
  const auto* bytes = reinterpret_cast<const uint8_t*>(s.data());
  const int32_t length = static_cast<int32_t>(s.size());
  int32_t i = 0;
  while (i < length) {
    int32_t start = i;
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD for an ill-formed sequence
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          static const char* hex = "0123456789abcdef";
          out += "\\u00";
          out.push_back(hex[(c >> 4) & 0xF]);
          out.push_back(hex[c & 0xF]);
        } else {
          out.append(s.data() + start, static_cast<size_t>(i - start));
        }
    }
  }
  out.push_back('"');
}

void appendDouble(std::string& out, double d) {
  if (!std::isfinite(d)) {
    out += "null";
    return;
  }
  if (d == std::trunc(d) && std::fabs(d) < 9.0e15) {
    // Whole numbers are written without a fraction; -0 as 0.
    out += std::to_string(static_cast<int64_t>(d));
    return;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, res.ptr);
}

void appendValue(std::string& out, const JsonValue& v, KeyOrder order) {
  switch (v.type()) {
    case JsonValue::value_t::null:
    case JsonValue::value_t::discarded:
      out += "null";
      break;
    case JsonValue::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      break;
    case JsonValue::value_t::number_integer:
      out += std::to_string(v.get<int64_t>());
      break;
    case JsonValue::value_t::number_unsigned:
      out += std::to_string(v.get<uint64_t>());
      break;
    case JsonValue::value_t::number_float:
      appendDouble(out, v.get<double>());
      break;
    case JsonValue::value_t::string:
      appendEscaped(out, v.get_ref<const std::string&>());
      break;
    case JsonValue::value_t::binary:
      out += "null";
      break;
    case JsonValue::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& e : v) {
        if (!first) out.push_back(',');
        first = false;
        appendValue(out, e, order);
      }
      out.push_back(']');
      break;
    }
    case JsonValue::value_t::object: {
      std::vector<std::pair<const std::string*, const JsonValue*>> members;
      members.reserve(v.size());
      for (auto it = v.begin(); it != v.end(); ++it) members.emplace_back(&it.key(), &it.value());
      if (order == KeyOrder::Sorted) {
        std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [key, value] : members) {
        if (!first) out.push_back(',');
        first = false;
        appendEscaped(out, *key);
        out.push_back(':');
        appendValue(out, *value, order);
      }
      out.push_back('}');
      break;
    }
  }
}

}  // namespace

std::string writeJson(const JsonValue& value, KeyOrder order) {
  std::string out;
  appendValue(out, value, order);
  return out;
}

std::string writeJsonString(std::string_view utf8) {
  std::string out;
  appendEscaped(out, utf8);
  return out;
}

}  // namespace common

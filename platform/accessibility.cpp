#include "platform/accessibility.h"

#include <charconv>

namespace platform {

std::string AXNumber::stringValue() const {
  switch (kind) {
    case Kind::Boolean:
    case Kind::Integer:
      return std::to_string(integer);
    case Kind::Real: {
      char buf[64];
      auto res = std::to_chars(buf, buf + sizeof buf, real);
      return std::string(buf, res.ptr);
    }
  }
  return {};
}

}  // namespace platform

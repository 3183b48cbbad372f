#include "platform/accessibility.h"

#include <cstdio>

namespace platform {

std::string AXNumber::stringValue() const {
  switch (kind) {
    case Kind::Boolean:
    case Kind::Integer:
      return std::to_string(integer);
    case Kind::Real: {
      // Sixteen significant digits, as the desktop's number formatting writes reals.
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.16g", real);
      return buf;
    }
  }
  return {};
}

}  // namespace platform

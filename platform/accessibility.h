#pragma once
// The accessibility tree of other applications: elements, attribute values, actions.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <variant>
#include <vector>

#include "platform/geometry.h"

namespace platform {

// An element of another process. Implementations subclass ElementRef; copies share it.
class ElementRef {
 public:
  virtual ~ElementRef() = default;
};
using Element = std::shared_ptr<ElementRef>;

// A number value; booleans are numbers too, as on the desktop's accessibility API.
struct AXNumber {
  enum class Kind { Boolean, Integer, Real };
  Kind kind = Kind::Integer;
  int64_t integer = 0;  // Boolean (0/1) and Integer
  double real = 0;      // Real

  static AXNumber boolean(bool b) { return {Kind::Boolean, b ? 1 : 0, 0}; }
  static AXNumber fromInteger(int64_t i) { return {Kind::Integer, i, 0}; }
  static AXNumber fromReal(double d) { return {Kind::Real, 0, d}; }
  // Decimal text as the desktop's number formatting writes it: "1" for true, "0.5", "42".
  std::string stringValue() const;
};

struct AXText {
  std::string utf8;
};
struct AXPoint {
  Point point;
};
struct AXSize {
  Size size;
};
// Any other kind of value (attributed text, ranges ...), never interpreted.
struct AXOther {};

using AXValue = std::variant<AXText, AXNumber, Element, std::vector<Element>, AXPoint, AXSize, AXOther>;

enum class AXError : int32_t {
  Success = 0,
  Failure = -25200,
  IllegalArgument = -25201,
  InvalidUIElement = -25202,
  CannotComplete = -25204,
  AttributeUnsupported = -25205,
  ActionUnsupported = -25206,
  NoValue = -25212,
  APIDisabled = -25211,
};

struct AXCopyResult {
  AXError error = AXError::Failure;
  std::optional<AXValue> value;  // may come with an error; callers take it only on Success
};

class Accessibility {
 public:
  virtual ~Accessibility() = default;

  virtual bool isProcessTrusted() = 0;
  virtual Element createApplication(pid_t pid) = 0;
  virtual AXError setMessagingTimeout(const Element& element, float seconds) = 0;
  virtual AXCopyResult copyAttributeValue(const Element& element, const std::string& attribute) = 0;
  virtual AXError setAttributeValue(const Element& element, const std::string& attribute,
                                    const AXValue& value) = 0;
  virtual AXError performAction(const Element& element, const std::string& action) = 0;
  // Equal elements hash equal.
  virtual size_t hash(const Element& element) = 0;
};

}  // namespace platform

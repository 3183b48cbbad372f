#pragma once
// An accessibility tree built in code, with a log of the calls made on it.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::fake {

class FakeElement : public ElementRef {
 public:
  int id = 0;
  pid_t pid = 0;
  std::string name;  // for test messages only
  std::map<std::string, AXCopyResult> attributes;
  std::optional<size_t> hashOverride;
  float messagingTimeout = 0;  // 0: never set
};

struct AXCall {
  std::string op;         // "copy", "set", "action", "timeout", "createApplication"
  int elementId = 0;
  std::string name;       // attribute or action
  std::optional<AXValue> value;  // for "set"
  float timeout = 0;
};

class FakeAccessibility : public Accessibility {
 public:
  bool isProcessTrusted() override;
  Element createApplication(pid_t pid) override;
  AXError setMessagingTimeout(const Element& element, float seconds) override;
  AXCopyResult copyAttributeValue(const Element& element, const std::string& attribute) override;
  AXError setAttributeValue(const Element& element, const std::string& attribute, const AXValue& value) override;
  AXError performAction(const Element& element, const std::string& action) override;
  size_t hash(const Element& element) override;

  // Test side: build a tree.
  std::shared_ptr<FakeElement> newElement(const std::string& name = {});
  // The application element for a pid (made on first use; createApplication returns it).
  std::shared_ptr<FakeElement> application(pid_t pid);
  static void set(const Element& element, const std::string& attribute, AXValue value);
  static void setError(const Element& element, const std::string& attribute, AXError error);
  static FakeElement& of(const Element& element);

  bool trusted = true;
  int trustChecks = 0;
  std::vector<AXCall> calls;
  // Results of setAttributeValue and performAction (Success unless set).
  AXError setResult = AXError::Success;
  // Hook for sets and actions: lets a test model what a write does (raise a window ...).
  std::function<void(const AXCall&)> onWrite;
  // Hook for reads, called before the value is looked up: lets a tree change while it is read.
  std::function<void(const AXCall&)> onCopy;
  int copyCount(const std::string& attribute) const;

 private:
  int nextId_ = 1;
  std::map<pid_t, std::shared_ptr<FakeElement>> apps_;
};

}  // namespace platform::fake

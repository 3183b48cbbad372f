#include <algorithm>

#include "platform/fake/fake_desktop.h"

namespace platform::fake {

FakeElement& FakeAccessibility::of(const Element& element) { return *static_cast<FakeElement*>(element.get()); }

bool FakeAccessibility::isProcessTrusted() {
  ++trustChecks;
  return trusted;
}

std::shared_ptr<FakeElement> FakeAccessibility::newElement(const std::string& name) {
  auto e = std::make_shared<FakeElement>();
  e->id = nextId_++;
  e->name = name;
  return e;
}

std::shared_ptr<FakeElement> FakeAccessibility::application(pid_t pid) {
  auto it = apps_.find(pid);
  if (it != apps_.end()) return it->second;
  auto e = newElement("app " + std::to_string(pid));
  e->pid = pid;
  apps_[pid] = e;
  return e;
}

Element FakeAccessibility::createApplication(pid_t pid) {
  auto e = application(pid);
  calls.push_back({"createApplication", e->id, std::to_string(pid), std::nullopt, 0});
  return e;
}

AXError FakeAccessibility::setMessagingTimeout(const Element& element, float seconds) {
  if (!element) return AXError::IllegalArgument;
  of(element).messagingTimeout = seconds;
  calls.push_back({"timeout", of(element).id, {}, std::nullopt, seconds});
  return AXError::Success;
}

AXCopyResult FakeAccessibility::copyAttributeValue(const Element& element, const std::string& attribute) {
  if (!element) return {AXError::IllegalArgument, std::nullopt};
  FakeElement& e = of(element);
  calls.push_back({"copy", e.id, attribute, std::nullopt, 0});
  if (onCopy) onCopy(calls.back());
  auto it = e.attributes.find(attribute);
  if (it == e.attributes.end()) return {AXError::NoValue, std::nullopt};
  return it->second;
}

AXError FakeAccessibility::setAttributeValue(const Element& element, const std::string& attribute, const AXValue& value) {
  if (!element) return AXError::IllegalArgument;
  AXCall call{"set", of(element).id, attribute, value, 0};
  calls.push_back(call);
  if (onWrite) onWrite(call);
  return setResult;
}

AXError FakeAccessibility::performAction(const Element& element, const std::string& action) {
  if (!element) return AXError::IllegalArgument;
  AXCall call{"action", of(element).id, action, std::nullopt, 0};
  calls.push_back(call);
  if (onWrite) onWrite(call);
  return setResult;
}

size_t FakeAccessibility::hash(const Element& element) {
  if (!element) return 0;
  FakeElement& e = of(element);
  return e.hashOverride.value_or(static_cast<size_t>(e.id) * 2654435761u);
}

void FakeAccessibility::set(const Element& element, const std::string& attribute, AXValue value) {
  of(element).attributes[attribute] = AXCopyResult{AXError::Success, std::move(value)};
}

void FakeAccessibility::setError(const Element& element, const std::string& attribute, AXError error) {
  of(element).attributes[attribute] = AXCopyResult{error, std::nullopt};
}

int FakeAccessibility::copyCount(const std::string& attribute) const {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const AXCall& c) {
    return c.op == "copy" && c.name == attribute;
  }));
}

std::optional<RunningApplication> FakeWorkspace::frontmostApplication() {
  ++frontmostQueries;
  return frontmost;
}

std::vector<RunningApplication> FakeWorkspace::runningApplications() { return running; }

bool FakeWorkspace::activateWithOptions(const RunningApplication& app, unsigned options) {
  activations.emplace_back(app, options);
  if (onActivate) onActivate(app);
  return true;
}

}  // namespace platform::fake

#pragma once
// Input events in the product's words: what kind of input it was, and who made it, as the
// desktop's backend can tell, with the reason it gives.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "platform/geometry.h"

namespace platform {

enum class InputKind : uint8_t {
  PointerMoved,
  LeftDragged,
  RightDragged,
  OtherDragged,
  Scrolled,
  KeyDown,
  KeyUp,
  ModifiersChanged,  // a modifier key alone went down or up
  LeftDown,
  LeftUp,
  RightDown,
  RightUp,
  OtherDown,
  OtherUp,
  // Another program disabled, detached, relabelled or remapped one of the person's devices: no
  // input of the person's, but the person may be fighting the agent for the machine.
  DevicesTampered,
};

// A set of input kinds.
class InputKinds {
 public:
  constexpr InputKinds() = default;
  constexpr InputKinds(std::initializer_list<InputKind> kinds) {
    for (InputKind k : kinds) bits_ |= bit(k);
  }
  constexpr bool contains(InputKind kind) const { return (bits_ & bit(kind)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  friend constexpr bool operator==(InputKinds, InputKinds) = default;

 private:
  static constexpr uint32_t bit(InputKind k) { return uint32_t{1} << static_cast<unsigned>(k); }
  uint32_t bits_ = 0;
};

// Who made an input.
enum class Provenance : uint8_t {
  Person,        // the person at the machine, with a device of the machine's own
  RemotePerson,  // the person at a remote desktop, through a relay the backend recognised
  Software,      // the agent or other software: input some process synthesised
  Unknown,       // the desktop cannot tell
};

std::string_view provenanceName(Provenance provenance);

// Who made an input and why the backend says so.
struct InputOrigin {
  Provenance provenance = Provenance::Unknown;
  // The process that sent it, where the desktop names one: the poster of synthetic input, or
  // the relay of a remote person's. A process's input may still be relayed from a person:
  // whether the process is a remote-desktop relay is asked of RemoteRelays.
  std::optional<int64_t> sender;
  std::string relay;        // RemotePerson: which relay ("Xvnc", "x11vnc")
  std::string_view reason;  // why, in a few words, for diagnostics; always a literal

  static InputOrigin person(std::string_view why) { return {Provenance::Person, std::nullopt, {}, why}; }
  static InputOrigin software(std::string_view why, std::optional<int64_t> sender = std::nullopt) {
    return {Provenance::Software, sender, {}, why};
  }
  static InputOrigin remotePerson(std::string relay, std::string_view why, std::optional<int64_t> sender = std::nullopt) {
    return {Provenance::RemotePerson, sender, std::move(relay), why};
  }
  static InputOrigin unknown(std::string_view why) { return {Provenance::Unknown, std::nullopt, {}, why}; }
};

// "software (XTEST device), sent by 42": the origin in one line, for diagnostics.
std::string describeOrigin(const InputOrigin& origin);

// One input event as the desktop reports it.
struct InputEvent {
  InputKind kind = InputKind::PointerMoved;
  InputOrigin origin;
  double deltaX = 0;  // pointer deltas in points
  double deltaY = 0;
  Point location;     // screen location, where known
};

// An application-level event as the run loop hands it over.
struct AppEvent {
  enum class Kind { LeftMouseDown, Other };
  Kind kind = Kind::Other;
  const void* windowId = nullptr;     // the panel it is addressed to (Panel::windowId)
  Point locationInWindow;             // origin at the panel's bottom left
  std::optional<InputOrigin> origin;  // who made it; absent when no input event is behind it
};

// The mouse event a view's mouseDown receives.
struct MouseEvent {
  Point locationInWindow;
  std::optional<InputOrigin> origin;
};

}  // namespace platform

#pragma once
// Code-signature checks of running processes.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using OSStatus = int32_t;
inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecCSNoSuchCode = -67065;
inline constexpr OSStatus errSecCSReqFailed = -67050;
inline constexpr OSStatus errSecCSUnsigned = -67062;
inline constexpr uint32_t kSecCSDefaultFlags = 0;

struct SecCode {
  int64_t pid = 0;
};
struct SecRequirement {
  std::string text;
};

struct GuestResult {
  OSStatus status = errSecCSNoSuchCode;
  std::optional<SecCode> code;
};
struct RequirementResult {
  OSStatus status = errSecCSReqFailed;
  std::optional<SecRequirement> requirement;
};

class CodeSigning {
 public:
  virtual ~CodeSigning() = default;
  // The guest code of the process with that pid, under the system's root code host.
  virtual GuestResult copyGuestWithAttributesPid(int64_t pid, uint32_t flags) = 0;
  virtual RequirementResult requirementCreateWithString(const std::string& text, uint32_t flags) = 0;
  virtual OSStatus checkValidity(const SecCode& code, uint32_t flags, const SecRequirement& req) = 0;
};

}  // namespace platform

#pragma once
// Linux processes carry no code signature: every check fails, so no process is recognised as a
// remote-desktop agent.
#include "platform/code_signing.h"

namespace platform::linux_impl {

class UnsignedCodeSigning : public CodeSigning {
 public:
  GuestResult copyGuestWithAttributesPid(int64_t, uint32_t) override { return {errSecCSUnsigned, std::nullopt}; }
  RequirementResult requirementCreateWithString(const std::string& text, uint32_t) override {
    return {errSecSuccess, SecRequirement{text}};
  }
  OSStatus checkValidity(const SecCode&, uint32_t, const SecRequirement&) override { return errSecCSUnsigned; }
};

}  // namespace platform::linux_impl

/*
 * Maps user-media requests to a permission kind and keeps the one answer the process remembers: a
 * granted audio input. decide asks for audio until answer records a grant, and denies every other
 * kind. Refusals are never stored.
 */
#include "shell/permissions.hpp"

namespace ondaleum::shell {

PermissionKind userMediaKind(bool audio, bool video, bool display) {
  // Display outranks video and video outranks audio, so a camera-plus-microphone request is
  // VideoInput and is denied.
  if (display) return PermissionKind::DisplayCapture;
  if (video) return PermissionKind::VideoInput;
  if (audio) return PermissionKind::AudioInput;
  // A request for no device at all is nothing the page needs.
  return PermissionKind::Other;
}

PermissionAction PermissionMemory::decide(PermissionKind kind) const {
  switch (kind) {
    case PermissionKind::AudioInput:
      return audioAllowed_ ? PermissionAction::Allow : PermissionAction::Ask;
    case PermissionKind::VideoInput:
    case PermissionKind::DisplayCapture:
    case PermissionKind::Other:
      return PermissionAction::Deny;
  }
  // Reached only for a value outside the listed enumerators.
  return PermissionAction::Deny;
}

void PermissionMemory::answer(PermissionKind kind, bool allowed) {
  if (kind == PermissionKind::AudioInput && allowed) audioAllowed_ = true;
}

std::string permissionQuestion(std::string_view productName) {
  return "Allow " + std::string(productName) + " to use the microphone?";
}

}  // namespace ondaleum::shell

#pragma once

// What the window answers when its page asks for a permission. The page may
// listen to an audio input and to nothing else: the user is asked once per
// run, and every other kind (camera, screen, location, notifications,
// device lists, ...) is refused without asking.

#include <string>
#include <string_view>

namespace ondaleum::shell {

enum class PermissionKind {
  AudioInput,      // user media, audio devices only
  VideoInput,      // user media with a camera, with or without audio
  DisplayCapture,  // the screen or a window
  Other,           // location, notifications, device info, pointer lock, ...
};

enum class PermissionAction { Allow, Deny, Ask };

/** Kind of a user-media request from the devices it names. */
PermissionKind userMediaKind(bool audio, bool video, bool display);

/**
 * The answers of one running process; nothing is written anywhere. Only a
 * grant is kept: after a refusal the page may ask again, and the user is
 * asked again, as the page's message promises.
 */
class PermissionMemory {
 public:
  PermissionAction decide(PermissionKind kind) const;
  /** The user's answer to the question asked for `kind`. */
  void answer(PermissionKind kind, bool allowed);

 private:
  bool audioAllowed_ = false;
};

/** The question the dialog asks: "Allow Ondaleum to use the microphone?". */
std::string permissionQuestion(std::string_view productName);

}  // namespace ondaleum::shell

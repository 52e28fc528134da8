/*
 * Covers how a user-media request is sorted into a PermissionKind and how PermissionMemory turns a
 * kind into Allow, Ask or Deny over a run. A fresh memory asks only for the microphone. A refusal
 * is not remembered, while a grant is. Also checks the wording of the question shown to the user.
 */
#include <gtest/gtest.h>

#include "shell/permissions.hpp"

using namespace ondaleum::shell;

TEST(Permissions, KindOfUserMediaRequest) {
  struct Case { bool audio, video, display; PermissionKind kind; };
  // The precedence shown by the rows: display capture beats audio and video, video beats audio,
  // and a request for nothing is Other.
  const Case cases[] = {
      {true, false, false, PermissionKind::AudioInput},
      {false, true, false, PermissionKind::VideoInput},
      {true, true, false, PermissionKind::VideoInput},
      {false, false, true, PermissionKind::DisplayCapture},
      {true, false, true, PermissionKind::DisplayCapture},
      {false, false, false, PermissionKind::Other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(userMediaKind(c.audio, c.video, c.display), c.kind) << c.audio << c.video << c.display;
  }
}

TEST(Permissions, OnlyTheMicrophoneIsAskedForAndEverythingElseRefused) {
  const PermissionMemory fresh;
  EXPECT_EQ(fresh.decide(PermissionKind::AudioInput), PermissionAction::Ask);
  // Without any answer, every kind but AudioInput is refused outright instead of prompting.
  for (auto k : {PermissionKind::VideoInput, PermissionKind::DisplayCapture, PermissionKind::Other}) {
    EXPECT_EQ(fresh.decide(k), PermissionAction::Deny);
  }
}

TEST(Permissions, AGrantIsKeptForTheRunAndARefusalAsksAgain) {
  PermissionMemory m;
  // A refusal leaves the state unchanged, so the next request prompts again.
  m.answer(PermissionKind::AudioInput, false);
  EXPECT_EQ(m.decide(PermissionKind::AudioInput), PermissionAction::Ask);
  m.answer(PermissionKind::AudioInput, true);
  EXPECT_EQ(m.decide(PermissionKind::AudioInput), PermissionAction::Allow);
  // Allowing the microphone opens nothing else.
  m.answer(PermissionKind::VideoInput, true);
  EXPECT_EQ(m.decide(PermissionKind::VideoInput), PermissionAction::Deny);
  EXPECT_EQ(m.decide(PermissionKind::Other), PermissionAction::Deny);
}

TEST(Permissions, QuestionNamesTheProgramAndTheDevice) {
  // The product name passed in is spliced into a fixed sentence.
  EXPECT_EQ(permissionQuestion("Ondaleum"), "Allow Ondaleum to use the microphone?");
}

#pragma once
// Every session test starts from a stopped module with fresh resources and leaves nothing running.
#include <gtest/gtest.h>

#include "tests/live/screen/SessionTestHost.h"

namespace tovik::test {

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadIncDelays = {1, 1, 1};
    ScriptTime = 0;
    ScriptTick = 0;
    MediaAddress.clear();
    ScreenAddress.clear();
    ActivePlayer.clear();
    SessionState = ssStopped;
    CreateSessionResources(Host);
  }
  void TearDown() override {
    if (SessionState == ssLive) StopLive(Host);
    ReleaseSession(Host);
    LoadIncDelays = {};
  }
  TSessionTestHost Host;
};

}  // namespace tovik::test

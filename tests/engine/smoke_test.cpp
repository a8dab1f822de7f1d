/*
 * Steps a default TestGame three times and checks the frame count.
 */
#include <gtest/gtest.h>

#include "tests/support/harness.h"

TEST(EngineSmoke, RunsFrames) {
  keyhole::testing::TestGame game;
  game.Step(3);
  EXPECT_EQ(game.engine().time().frameCount(), 3);
}

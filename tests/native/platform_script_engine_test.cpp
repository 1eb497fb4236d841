// The web process's JavaScript tiers: TABRIVO_JIT, and the engine option it leads to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/script_engine.h"

namespace {

using tabrivo::platform::choose_script_engine_tiers;
using tabrivo::platform::optimising_jit;

TEST(ScriptEngineTiers, OnlyFullKeepsTheOptimisingTiers) {
  EXPECT_TRUE(optimising_jit("full"));
  EXPECT_TRUE(optimising_jit("FULL"));
  // The cast gives the list one element type: a bare nullptr beside string literals would leave it
  // undeducible. "fullish" shows that a matching prefix is not enough.
  for (const char* other : {static_cast<const char*>(nullptr), "", "off", "baseline", "1", "fullish"})
    EXPECT_FALSE(optimising_jit(other)) << (other ? other : "(unset)");
}

// Restores the two variables a test touches.
class ScriptEngineEnvironment : public testing::Test {
 protected:
  // Both variables end up unset whatever they held before, so what choose_script_engine_tiers
  // writes cannot reach the next test.
  void TearDown() override {
    unsetenv("TABRIVO_JIT");
    unsetenv("JSC_useDFGJIT");
  }
  static std::string dfg() {
    const char* v = std::getenv("JSC_useDFGJIT");
    // A std::string must not be built from a null pointer, hence the marker text.
    return v ? v : "(unset)";
  }
};

TEST_F(ScriptEngineEnvironment, TurnsTheOptimisingTiersOffByDefault) {
  unsetenv("TABRIVO_JIT");
  unsetenv("JSC_useDFGJIT");
  choose_script_engine_tiers();
  EXPECT_EQ(dfg(), "false");
}

TEST_F(ScriptEngineEnvironment, FullLeavesTheEngineAlone) {
  setenv("TABRIVO_JIT", "full", 1);
  unsetenv("JSC_useDFGJIT");
  choose_script_engine_tiers();
  EXPECT_EQ(dfg(), "(unset)");
}

// With TABRIVO_JIT unset the default would write "false"; a value already present in JSC_useDFGJIT
// is left as it is.
TEST_F(ScriptEngineEnvironment, TheUsersOwnEngineOptionWins) {
  unsetenv("TABRIVO_JIT");
  setenv("JSC_useDFGJIT", "true", 1);
  choose_script_engine_tiers();
  EXPECT_EQ(dfg(), "true");
}

}  // namespace

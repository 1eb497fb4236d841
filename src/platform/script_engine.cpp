/*
 * Turns TABRIVO_JIT into one JavaScriptCore option; setenv with overwrite 0 leaves a value already
 * in the environment alone.
 */
#include "platform/script_engine.h"

#include <strings.h>

#include <cstdlib>

namespace tabrivo::platform {

bool optimising_jit(const char* forced) { return forced != nullptr && strcasecmp(forced, "full") == 0; }

void choose_script_engine_tiers() {
  if (optimising_jit(std::getenv("TABRIVO_JIT"))) return;
  setenv("JSC_useDFGJIT", "false", /*overwrite=*/0);
}

}  // namespace tabrivo::platform

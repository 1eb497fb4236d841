#pragma once
// The web process's JavaScript engine. Its optimising tiers (DFG, and FTL above it) pay off on code
// that stays hot for long; the page's script mostly runs a few times and then waits for the user.
// On such a page their compiles only cost memory and, on a machine of few cores, CPU the page itself
// needs: with the baseline JIT alone the shown board holds about 6 MiB less, 10 MiB less after a few
// drags, and the start and the drags take no longer.
//
// The engine takes its options from the environment of the web process, which inherits ours, so the
// choice is made before any other thread or web process starts.
namespace tabrivo::platform {

// Whether the optimising tiers stay on. `forced` is TABRIVO_JIT (null when unset): "full" (any case)
// keeps the engine's own default; anything else leaves the baseline JIT as the highest tier.
bool optimising_jit(const char* forced);

// Applies the choice for web processes started from now on. An engine option the user set
// (JSC_useDFGJIT) wins. Call it while the process has one thread.
void choose_script_engine_tiers();

}  // namespace tabrivo::platform

#pragma once
#include <string_view>

namespace tabrivo {

namespace host {
class App;
}

// Assembles the application and hands the main thread to the window's event
// loop; never returns while the application runs. Start-up failures end the
// process with exit code 101.
[[noreturn]] void run();

// The setup hook: opens the store, creates the state, starts logging and
// registers the state with the host. Every failure ends the process (101).
void setup(host::App& app);

// Writes `message` and a line feed to stderr and ends the process with exit code 101.
[[noreturn]] void fail_startup(std::string_view message);

}  // namespace tabrivo

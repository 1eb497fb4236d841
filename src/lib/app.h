#pragma once

namespace tabrivo {

// Assembles the application and hands the main thread to the window's event
// loop; never returns while the application runs. Start-up failures end the
// process with exit code 101.
[[noreturn]] void run();

}  // namespace tabrivo

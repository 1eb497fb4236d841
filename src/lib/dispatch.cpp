#include "lib/command.h"

namespace tabrivo {

bool dispatch_command(Invocation&&, const CommandEnv&) { return false; }

}  // namespace tabrivo

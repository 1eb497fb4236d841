#include "lib/command.h"

namespace tabrivo {

std::span<const CommandRow> utility_commands() { return {}; }

}  // namespace tabrivo

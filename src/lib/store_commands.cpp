#include "lib/command.h"

namespace tabrivo {

std::span<const CommandRow> store_commands() { return {}; }

}  // namespace tabrivo

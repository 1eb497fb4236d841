#include "lib/command.h"

namespace tabrivo {

std::span<const CommandRow> redmine_commands() { return {}; }

}  // namespace tabrivo

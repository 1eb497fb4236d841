#pragma once
// The host's own commands ("plugin:{module}|{command}") that mean something here:
// app identity, the dialogs (save, message, ask, confirm), the file write and the
// opener. Every other granted one answers not_supported.
#include <string>
#include <string_view>

#include "host/bridge.h"

namespace tabrivo::host {

struct HostCall {
  Invocation inv;
  ScopeList scope;  // the module scope and the admitting grants' command scopes
  CommandRouter& host;
  void reply(Result<json> r) { inv.reply(std::move(r)); }
};

using HostCommandFn = void (*)(HostCall&&);

// Nothing when this host does not implement `name`.
HostCommandFn find_host_command(std::string_view name);

// "Command {command} is not supported on this platform".
std::string not_supported(std::string_view command);

}  // namespace tabrivo::host

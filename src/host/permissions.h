#pragma once
// The table of the host's own commands ("plugin:{module}|{command}") that a window
// may call, with the path and URL scopes those commands enforce themselves.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tabrivo::host {

using json = nlohmann::json;

struct CommandGrant {
  bool local = true;                  // the application's own pages (no remote URL grants exist)
  std::vector<std::string> windows;   // glob patterns over the window label
  std::vector<std::string> webviews;  // glob patterns over the web view label
  std::optional<std::uint64_t> scope;
  bool operator==(const CommandGrant&) const = default;
};

struct ScopeList {
  std::vector<json> allow;  // {"path": …} for fs, {"url": …} for the opener
  std::vector<json> deny;
};

struct CommandPermissionTable {
  std::map<std::string, std::vector<CommandGrant>> allowed;
  std::map<std::string, std::vector<CommandGrant>> denied;
  std::map<std::uint64_t, ScopeList> command_scopes;
  std::map<std::string, ScopeList> module_scopes;
  bool app_manifest = false;  // false: commands without "plugin:" pass unchecked

  // Reads config/permissions.json: each grant group's commands expand to
  // "plugin:{module}|{command}" keys; grants equal in all fields are kept once.
  static Result<CommandPermissionTable> from_json(const json& doc);

  // The grants of `command` (the name exactly as sent) that admit a call from a local
  // page of `window`; empty when the call is refused.
  std::vector<const CommandGrant*> admit(std::string_view command, std::string_view window) const;

  // The scope entries that apply to an admitted call: its module's scope and the
  // command scopes of the grants that admitted it.
  ScopeList scopes_for(std::string_view command, const std::vector<const CommandGrant*>& grants) const;
};

// "Command {command} not allowed by ACL".
std::string acl_refusal(std::string_view command);

// "plugin:fs|write_file" → {"fs", "write_file"}; nothing for a name of another form.
std::optional<std::pair<std::string_view, std::string_view>> split_host_command(std::string_view name);

// A label glob: "*" stands for any run of characters.
bool label_matches(std::string_view pattern, std::string_view label);

// A URL pattern: "*" stands for any run of characters.
bool url_matches(std::string_view pattern, std::string_view url);

// The opener's rule: allowed when some allow entry's `url` matches and no deny entry's does.
bool url_in_scope(const ScopeList& scope, std::string_view url);

// The folders that path patterns may name: $APPCONFIG, $APPDATA, $APPLOCALDATA,
// $APPCACHE, $APPLOG, $DESKTOP, $DOWNLOAD, $DOCUMENT. A folder that cannot be
// resolved is left out, and so is every pattern that names it.
using PathVariables = std::map<std::string, std::filesystem::path, std::less<>>;
PathVariables resolve_path_variables(std::string_view identifier);

// A path pattern with its variable resolved: "*" stands for any run of characters
// within one path component, "**" for any run across components; the variable's
// folder is taken literally.
class PathPattern {
 public:
  static std::optional<PathPattern> compile(std::string_view pattern, const PathVariables& vars);
  bool matches(const std::string& path) const;  // an absolute, lexically normal path

 private:
  struct Token {
    enum Kind { Char, Star, DoubleStar } kind;
    char c;
  };
  std::vector<Token> tokens_;
};

// The lexically normal form of an absolute path, without a trailing "/"; nothing for
// a relative or empty path.
std::optional<std::string> normal_absolute(std::string_view path);

// The file-system plugin's run-time side: the resolved path variables and the files
// admitted while running (the save dialog's choices). Safe to use from any thread.
class FsScope {
 public:
  explicit FsScope(PathVariables vars = {}) : vars_(std::move(vars)) {}

  // Whether `path` may be touched under `scope` (the call's module and command scopes):
  // an absolute path that some allow pattern matches or that was admitted, and that no
  // deny pattern matches.
  bool allows(std::string_view path, const ScopeList& scope) const;
  // Adds exactly this file until the process ends.
  void admit(std::string_view path);

  const PathVariables& variables() const { return vars_; }

 private:
  PathVariables vars_;
  mutable std::mutex mu_;
  std::set<std::string, std::less<>> admitted_;
};

// "forbidden path: {path}".
std::string forbidden_path(std::string_view path);

}  // namespace tabrivo::host

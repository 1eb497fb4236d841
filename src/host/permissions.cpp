/*
 * Decides which host commands a window may send and which paths and URLs those commands may touch.
 * from_json builds the table of allowed and denied grants with their scopes; admit picks the
 * grants that fit a command and window, and scopes_for gathers the scopes that go with them.
 * url_in_scope and FsScope::allows then test a concrete target against the gathered list, and a
 * matching deny entry beats an allow entry. Labels, URLs and paths share one glob matcher; only
 * for paths does a single star stop at a slash. FsScope also keeps paths admitted at run time,
 * guarded by a lock.
 */
#include "host/permissions.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "platform/paths.h"

namespace tabrivo::host {
namespace {

// Classic glob over bytes: `star_crosses` decides whether a single "*" may take "/".
template <class Tokens>
bool glob(const Tokens& tokens, std::string_view text, bool star_crosses) {
  // Works token by token over the whole text with two rows of flags, so the time grows with n
  // times m however many stars the pattern holds; there is no backtracking.
  const std::size_t n = tokens.size(), m = text.size();
  // reach[j]: the first i tokens can consume exactly text[0, j).
  std::vector<char> reach(m + 1, 0), next(m + 1, 0);
  // Before any token only the empty prefix is reached, so an empty pattern matches only an empty
  // text.
  reach[0] = 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::fill(next.begin(), next.end(), 0);
    const auto& t = tokens[i];
    if (t.kind == Tokens::value_type::Char) {
      for (std::size_t j = 0; j < m; ++j)
        if (reach[j] && text[j] == t.c) next[j + 1] = 1;
    } else {
      const bool crosses = t.kind == Tokens::value_type::DoubleStar || star_crosses;
      char run = 0;
      for (std::size_t j = 0; j <= m; ++j) {
        if (reach[j]) run = 1;
        // Set before the slash is looked at: a star may end just in front of a slash, and it may
        // also take nothing at all.
        next[j] = run;
        if (j < m && text[j] == '/' && !crosses) run = 0;
      }
    }
    reach.swap(next);
  }
  // The pattern has to use up the whole text; a match of only its beginning does not count.
  return reach[m] != 0;
}

// glob reads the kind names through the token type, so any other token type passed to it must
// offer Char and DoubleStar too. The character matters only for Char.
struct SimpleToken {
  enum Kind { Char, Star, DoubleStar } kind;
  char c;
};
using SimpleTokens = std::vector<SimpleToken>;

// Never yields DoubleStar: two stars in a row become two Star tokens, which match the same as one
// because labels and URLs are compared with stars crossing slashes.
SimpleTokens star_tokens(std::string_view pattern) {
  SimpleTokens out;
  for (char c : pattern)
    out.push_back(c == '*' ? SimpleToken{SimpleToken::Star, 0} : SimpleToken{SimpleToken::Char, c});
  return out;
}

// Throws on a value that is no list or an element that is no text; from_json catches it and turns
// it into its error result.
std::vector<std::string> string_list(const json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) throw std::runtime_error("a list of texts is expected");
  for (const auto& e : v) out.push_back(e.get<std::string>());
  return out;
}

ScopeList scope_list(const json& v) {
  ScopeList s;
  // value returns a copy, so each list is kept in a local; begin and end must come from the same
  // object.
  const json allow = v.value("allow", json::array());
  const json deny = v.value("deny", json::array());
  s.allow.assign(allow.begin(), allow.end());
  s.deny.assign(deny.begin(), deny.end());
  return s;
}

// Files one grant under each command's full name: module fs with command write_file goes under
// plugin:fs|write_file. The windows and context come from base; a group adds only its scope
// number, if it has one.
void add_grants(std::map<std::string, std::vector<CommandGrant>>& into, const json& groups,
                const CommandGrant& base) {
  for (const auto& g : groups) {
    const std::string module = g.at("module").get<std::string>();
    CommandGrant grant = base;
    if (g.contains("commandScope")) grant.scope = g.at("commandScope").get<std::uint64_t>();
    for (const auto& c : string_list(g.at("commands"))) {
      auto& list = into["plugin:" + module + "|" + c];
      // An equal grant is stored once, so its scope is not gathered twice later. The same command
      // with another scope number stays a separate grant.
      if (std::find(list.begin(), list.end(), grant) == list.end()) list.push_back(grant);
    }
  }
}

// The desktop's own setting wins when it is an absolute path; otherwise the fallback name is
// placed under the home folder. Without a home folder the result is empty, and the caller's put
// drops it.
std::filesystem::path user_dir(GUserDirectory which, const char* fallback) {
  if (const char* d = g_get_user_special_dir(which); d != nullptr && d[0] == '/') return d;
  auto home = platform::home_dir();
  return home.empty() ? home : home / fallback;
}

}  // namespace

// Either a complete table or an error text comes back: missing keys, wrong kinds and bad numbers
// all throw inside and are caught at the end, so no half-filled table gets out.
Result<CommandPermissionTable> CommandPermissionTable::from_json(const json& doc) {
  try {
    CommandPermissionTable t;
    const json& cap = doc.at("capability");
    CommandGrant base;
    base.local = cap.value("context", std::string("local")) == "local";
    base.windows = string_list(cap.at("windows"));
    base.webviews = string_list(cap.value("webviews", json::array()));
    add_grants(t.allowed, doc.at("grants"), base);
    add_grants(t.denied, doc.value("denied", json::array()), base);
    // Copies with names of their own, because the loops below walk them through items, which only
    // refers to the object.
    const json command_scopes = doc.value("commandScopes", json::object());
    const json module_scopes = doc.value("moduleScopes", json::object());
    for (const auto& [key, value] : command_scopes.items()) {
      std::uint64_t n = 0;
      auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), n);
      // The key must be a number from first to last character: 12 passes, while 12x stops early
      // and an empty key has no digits, so both are refused.
      if (ec != std::errc() || end != key.data() + key.size())
        throw std::runtime_error("scope number " + key);
      t.command_scopes[n] = scope_list(value);
    }
    for (const auto& [key, value] : module_scopes.items()) {
      t.module_scopes[key] = scope_list(value);
    }
    t.app_manifest = doc.value("manifestPermissions", false);
    // Runs after all scopes are loaded. A grant that names a missing number fails the whole table
    // here, so scopes_for does not quietly leave out a limit that the grant relies on.
    for (const auto& [key, grants] : t.allowed) {
      for (const auto& g : grants) {
        if (g.scope && !t.command_scopes.contains(*g.scope)) {
          throw std::runtime_error(key + " names the unknown scope " + std::to_string(*g.scope));
        }
      }
    }
    return t;
  } catch (const std::exception& e) {
    return make_error(std::string("invalid permission table: ") + e.what());
  }
}

// An empty result means the command is not admitted for this window. The pointers lead into this
// table and hold only while it lives and its grants stay unchanged.
std::vector<const CommandGrant*> CommandPermissionTable::admit(std::string_view command,
                                                               std::string_view window) const {
  std::vector<const CommandGrant*> out;
  auto matches = [&](const CommandGrant& g) {
    return g.local && std::any_of(g.windows.begin(), g.windows.end(),
                                  [&](const std::string& p) { return label_matches(p, window); });
  };
  const std::string key(command);
  // Denied grants are looked at first, and one match ends the search whatever the allowed list
  // says.
  if (auto d = denied.find(key); d != denied.end()) {
    if (std::any_of(d->second.begin(), d->second.end(), matches)) return out;
  }
  if (auto a = allowed.find(key); a != allowed.end()) {
    for (const auto& g : a->second)
      if (matches(g)) out.push_back(&g);
  }
  return out;
}

// Joins the module's scope with those of the given grants into one list, without removing
// duplicates. A deny entry from any of them therefore counts against the allow entries of all.
// Grants without a scope number add nothing.
ScopeList CommandPermissionTable::scopes_for(std::string_view command,
                                             const std::vector<const CommandGrant*>& grants) const {
  ScopeList out;
  auto add = [&out](const ScopeList& s) {
    out.allow.insert(out.allow.end(), s.allow.begin(), s.allow.end());
    out.deny.insert(out.deny.end(), s.deny.begin(), s.deny.end());
  };
  // A name not of the plugin form has no module part and gets only the scopes of its grants.
  if (auto parts = split_host_command(command)) {
    if (auto m = module_scopes.find(std::string(parts->first)); m != module_scopes.end()) add(m->second);
  }
  for (const CommandGrant* g : grants) {
    if (!g->scope) continue;
    if (auto s = command_scopes.find(*g->scope); s != command_scopes.end()) add(s->second);
  }
  return out;
}

std::string acl_refusal(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

// Splits at the first bar: plugin:fs|write_file gives fs and write_file. Both parts are views into
// the caller's text and must not outlive it.
std::optional<std::pair<std::string_view, std::string_view>> split_host_command(std::string_view name) {
  constexpr std::string_view kPrefix = "plugin:";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  const auto bar = name.find('|');
  if (bar == std::string_view::npos) return std::nullopt;
  return std::pair{name.substr(0, bar), name.substr(bar + 1)};
}

bool label_matches(std::string_view pattern, std::string_view label) {
  return glob(star_tokens(pattern), label, true);
}

bool url_matches(std::string_view pattern, std::string_view url) {
  return glob(star_tokens(pattern), url, true);
}

// Needs a matching allow entry and no matching deny entry, so an empty scope refuses every URL.
// Entries without a text under url match nothing.
bool url_in_scope(const ScopeList& scope, std::string_view url) {
  auto hit = [url](const std::vector<json>& list) {
    return std::any_of(list.begin(), list.end(), [url](const json& e) {
      const auto it = e.find("url");
      return it != e.end() && it->is_string() && url_matches(it->get_ref<const std::string&>(), url);
    });
  };
  return hit(scope.allow) && !hit(scope.deny);
}

// Only folders that could be found and are absolute get a variable; the rest are left out, and a
// pattern that starts with a missing one does not compile.
PathVariables resolve_path_variables(std::string_view identifier) {
  PathVariables v;
  auto put = [&v](const char* name, const std::filesystem::path& p) {
    if (!p.empty() && p.is_absolute()) v[name] = p.lexically_normal();
  };
  const std::filesystem::path id{std::string(identifier)};
  if (auto data = platform::app_data_dir(identifier)) {
    put("$APPDATA", *data);
    put("$APPLOCALDATA", *data);
    put("$APPLOG", *data / "logs");  // where the application writes app.log
  }
  if (auto config = platform::xdg_base_dir(platform::XdgBase::Config); !config.empty())
    put("$APPCONFIG", config / id);
  if (auto cache = platform::xdg_base_dir(platform::XdgBase::Cache); !cache.empty())
    put("$APPCACHE", cache / id);
  put("$DESKTOP", user_dir(G_USER_DIRECTORY_DESKTOP, "Desktop"));
  put("$DOWNLOAD", user_dir(G_USER_DIRECTORY_DOWNLOAD, "Downloads"));
  put("$DOCUMENT", user_dir(G_USER_DIRECTORY_DOCUMENTS, "Documents"));
  return v;
}

std::optional<PathPattern> PathPattern::compile(std::string_view pattern, const PathVariables& vars) {
  PathPattern p;
  if (pattern.starts_with('$')) {
    const auto end = pattern.find('/');
    const std::string_view name = pattern.substr(0, end);
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    std::string folder = it->second.string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    // The folder goes in as plain characters, so a star in a real folder name is not taken as a
    // wildcard.
    for (char c : folder) p.tokens_.push_back({Token::Char, c});
    pattern.remove_prefix(name.size());
  }
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '*') {
      p.tokens_.push_back({Token::Char, pattern[i]});
    } else if (i + 1 < pattern.size() && pattern[i + 1] == '*') {
      p.tokens_.push_back({Token::DoubleStar, 0});
      // Skips the second star of the pair. Three stars in a row thus give a DoubleStar and then a
      // Star.
      ++i;
    } else {
      p.tokens_.push_back({Token::Star, 0});
    }
  }
  return p;
}

bool PathPattern::matches(const std::string& path) const { return glob(tokens_, path, false); }

// Works on the text alone, without asking the file system: /a/b/../c/ becomes /a/c. The root stays
// a single slash; an empty or relative path gives nothing.
std::optional<std::string> normal_absolute(std::string_view path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  std::string s = std::filesystem::path(std::string(path)).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Order matters: a deny entry also overrules a path admitted earlier, and the admitted set is
// asked only when no pattern has decided. Patterns are compared with the normalized path, so dot
// segments cannot change which entry matches.
bool FsScope::allows(std::string_view path, const ScopeList& scope) const {
  const auto norm = normal_absolute(path);
  if (!norm) return false;
  auto hit = [&](const std::vector<json>& list) {
    return std::any_of(list.begin(), list.end(), [&](const json& e) {
      const auto it = e.find("path");
      if (it == e.end() || !it->is_string()) return false;
      const auto p = PathPattern::compile(it->get_ref<const std::string&>(), vars_);
      return p && p->matches(*norm);
    });
  };
  if (hit(scope.deny)) return false;
  if (hit(scope.allow)) return true;
  // The lock covers only the admitted set; the pattern tests above run without it.
  std::lock_guard lock(mu_);
  return admitted_.contains(*norm);
}

// Stores the same normalized form that allows looks up, so another spelling of the path is found
// as well. Only this exact path is admitted, nothing beneath it, and a path that is not absolute
// is ignored.
void FsScope::admit(std::string_view path) {
  if (auto norm = normal_absolute(path)) {
    std::lock_guard lock(mu_);
    admitted_.insert(*norm);
  }
}

std::string forbidden_path(std::string_view path) { return "forbidden path: " + std::string(path); }

}  // namespace tabrivo::host

// The host-command table as built from config/, the check before a "plugin:" command,
// and the path and URL scopes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/context.h"
#include "host/permissions.h"

namespace tabrivo::host {
namespace {

// Built on first use and shared by the tests, which only read it. A local static also avoids
// relying on the order in which globals are initialised.
const AppContext& context() {
  static const std::unique_ptr<AppContext> ctx = build_app_context(EmbeddedAssetSet{});
  return *ctx;
}

TEST(HostContext, IdentityWindowAndIcon) {
  const auto& c = context();
  EXPECT_EQ(c.config.product_name, "Tabrivo");
  EXPECT_EQ(c.config.version, "2.5.1");
  EXPECT_EQ(c.config.identifier, "com.Pellowen.tabrivo");
  EXPECT_EQ(c.package.name, "Tabrivo");
  ASSERT_EQ(c.config.windows.size(), 1u);
  const WindowConfig* w = c.window("main");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->title, "Tabrivo");
  EXPECT_EQ(w->url, "index.html");
  EXPECT_EQ(w->width, 1400);
  EXPECT_EQ(w->height, 900);
  EXPECT_TRUE(w->resizable);
  EXPECT_FALSE(w->center);
  EXPECT_FALSE(c.config.csp.has_value());
  EXPECT_EQ(c.default_icon.width, 32);
  EXPECT_EQ(c.default_icon.height, 32);
  // 32 x 32 pixels at 4 bytes each.
  EXPECT_EQ(c.default_icon.rgba.size(), 4096u);
  // The window's relative URL gains the scheme, the host and the leading slash.
  EXPECT_EQ(app_url(w->url), "tabrivo://localhost/index.html");
}

TEST(HostPermissions, GrantsExactlyTheTableOfTheWindow) {
  const auto& t = context().permissions;
  std::map<std::string, int> per_module;
  for (const auto& [key, grants] : t.allowed) {
    // For "plugin:fs|write_file" the first part is "fs", the module under which the command is
    // counted.
    auto parts = split_host_command(key);
    ASSERT_TRUE(parts) << key;
    ++per_module[std::string(parts->first)];
    for (const auto& g : grants) {
      EXPECT_EQ(g.windows, std::vector<std::string>{"main"}) << key;
      EXPECT_TRUE(g.webviews.empty()) << key;
      EXPECT_TRUE(g.local) << key;
    }
  }
  // Comparing the whole map catches a lost grant as well as an extra one, so a change to the
  // granted commands must be matched here. The numbers count commands, not grants: open_url has
  // two grants but adds one to "opener".
  const std::map<std::string, int> expected{{"app", 7},     {"event", 4},     {"image", 5}, {"menu", 22},
                                            {"path", 8},    {"resources", 1}, {"tray", 11}, {"webview", 4},
                                            {"window", 26}, {"dialog", 5},    {"fs", 16},   {"opener", 2}};
  EXPECT_EQ(per_module, expected);
  EXPECT_TRUE(t.denied.empty());
  EXPECT_FALSE(t.app_manifest);

  const auto& open_url = t.allowed.at("plugin:opener|open_url");
  ASSERT_EQ(open_url.size(), 2u);
  // The first grant has no scope of its own, while the second refers to one by its id.
  EXPECT_FALSE(open_url[0].scope.has_value());
  EXPECT_EQ(open_url[1].scope, std::optional<std::uint64_t>(1));
  ASSERT_EQ(t.command_scopes.size(), 1u);
  EXPECT_EQ(t.module_scopes.at("fs").allow.size(), 16u);
  EXPECT_EQ(t.module_scopes.at("opener").allow.size(), 4u);
}

TEST(HostPermissions, TheCheckAdmitsOnlyGrantedNamesFromMain) {
  const auto& t = context().permissions;
  struct Case {
    std::string_view command, window;
    bool admitted;
  };
  // Command and window must both match exactly: "FS", a trailing space or "Main" gets nothing.
  // Grants go by command and not by module, so fs|write_file is admitted while fs|read is refused.
  for (const Case& c : {
           Case{"plugin:dialog|save", "main", true},
           Case{"plugin:fs|write_file", "main", true},
           Case{"plugin:opener|open_url", "main", true},
           Case{"plugin:window|title", "main", true},
           Case{"plugin:window|set_title", "main", false},
           Case{"plugin:fs|open", "main", false},
           Case{"plugin:fs|read", "main", false},
           Case{"plugin:fs|seek", "main", false},
           Case{"plugin:fs|fstat", "main", false},
           Case{"plugin:fs|stat", "main", false},
           Case{"plugin:fs|watch", "main", false},
           Case{"plugin:opener|open_path", "main", false},
           Case{"plugin:FS|write_file", "main", false},
           Case{"plugin:fs|write_file ", "main", false},
           Case{"plugin:dialog|save", "other", false},
           Case{"plugin:dialog|save", "Main", false},
       }) {
    // admit returns the grants that apply, and an empty list is the refusal.
    EXPECT_EQ(!t.admit(c.command, c.window).empty(), c.admitted) << c.command << " from " << c.window;
  }
  EXPECT_EQ(acl_refusal("plugin:window|set_title"), "Command plugin:window|set_title not allowed by ACL");
}

TEST(HostPermissions, OpenUrlScope) {
  const auto& t = context().permissions;
  // The scope is looked up with the grants found here, so the check of the name has to come before
  // the check of the URL.
  const auto grants = t.admit("plugin:opener|open_url", "main");
  const ScopeList scope = t.scopes_for("plugin:opener|open_url", grants);
  struct Case {
    std::string_view url;
    bool allowed;
  };
  // The last but one address is refused for its leading space alone, so the text is matched as
  // given, without trimming.
  for (const Case& c :
       {Case{"https://redmine.example.org/issues/5", true}, Case{"http://localhost:3000/", true},
        Case{"mailto:ana@example.org", true}, Case{"tel:+34600000000", true},
        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}, Case{" https://x", false},
        Case{"ftp://x", false}}) {
    EXPECT_EQ(url_in_scope(scope, c.url), c.allowed) << c.url;
  }
}

TEST(HostPermissions, PathStarStaysWithinOneComponent) {
  const PathVariables vars{{"$DOCUMENT", "/home/u/Documents"}, {"$ODD", "/home/u/we*ird"}};
  struct Case {
    std::string_view pattern, path;
    bool matches;
  };
  for (const Case& c : {
           Case{"$DOCUMENT", "/home/u/Documents", true},
           Case{"$DOCUMENT/*", "/home/u/Documents/week.csv", true},
           Case{"$DOCUMENT/*", "/home/u/Documents/sub/week.csv", false},
           Case{"$DOCUMENT/*", "/home/u/Documents", false},
           Case{"$DOCUMENT/*", "/home/u/Documentsx/a", false},
           Case{"$DOCUMENT", "/home/u/Documents/a", false},
           Case{"$DOCUMENT/*.csv", "/home/u/Documents/a.csv", true},
           Case{"$DOCUMENT/*.csv", "/home/u/Documents/a.pdf", false},
           Case{"$DOCUMENT/**", "/home/u/Documents/sub/deeper/a.csv", true},
           Case{"$ODD/*", "/home/u/we*ird/a", true},
           Case{"$ODD/*", "/home/u/weXird/a", false},  // the folder's own "*" is literal
       }) {
    const auto p = PathPattern::compile(c.pattern, vars);
    ASSERT_TRUE(p) << c.pattern;
    EXPECT_EQ(p->matches(std::string(c.path)), c.matches) << c.pattern << " ~ " << c.path;
  }
  // An unknown variable gives no pattern at all, rather than one that keeps the name as literal
  // text.
  EXPECT_FALSE(PathPattern::compile("$UNKNOWN/*", vars));
}

TEST(HostPermissions, FsScopeWithRunTimeAdmission) {
  FsScope fs(PathVariables{{"$DOCUMENT", "/home/u/Documents"}});
  const ScopeList scope = context().permissions.module_scopes.at("fs");
  struct Case {
    std::string_view path;
    bool allowed;
  };
  // Holds the scope object by reference, so the same helper checks the state before and after the
  // admissions.
  auto expect_all = [&](std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(fs.allows(c.path, scope), c.allowed) << c.path;
  };
  // Dot segments are resolved before matching: "sub/../week.csv" counts as a file directly in
  // Documents and passes, while "Documents/../.bashrc" counts as /home/u/.bashrc and is refused.
  // Relative and empty paths are refused too.
  expect_all({{"/home/u/Documents/week.csv", true},
              {"/home/u/Documents/sub/week.csv", false},
              {"/home/u/Documents/sub/../week.csv", true},
              {"/home/u/Documents/../.bashrc", false},
              {"/home/u/Documents/./week.csv", true},
              {"Documents/week.csv", false},
              {"", false},
              {"/mnt/usb/report.pdf", false}});
  fs.admit("/mnt/usb/report.pdf");
  // The scope's star does not reach into "sub", so this file passes only through its admission,
  // and "sub/other.csv" next to it stays refused.
  fs.admit("/home/u/Documents/sub/chosen.csv");
  expect_all({{"/mnt/usb/report.pdf", true},
              {"/mnt/usb/other.pdf", false},
              {"/home/u/Documents/sub/chosen.csv", true},
              {"/home/u/Documents/sub/other.csv", false}});
  EXPECT_EQ(forbidden_path("/x/y"), "forbidden path: /x/y");
}

// Points the XDG variables elsewhere for one test and puts them back afterwards.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copies the old value before setenv runs, because the pointer from getenv may no longer be
    // valid afterwards.
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      // A variable that did not exist before is removed again, not left behind as an empty string.
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept, so the name must outlive the object, as the string literals used
  // below do.
  const char* name_;
  std::optional<std::string> old_;
};

TEST(HostPermissions, PathVariablesFollowTheXdgFolders) {
  // The environment belongs to the whole process, so no other thread may read it meanwhile. The
  // old values return when these objects go out of scope, also after a failed check.
  ScopedEnv data("XDG_DATA_HOME", "/tmp/t-data"), config("XDG_CONFIG_HOME", "/tmp/t-config"),
      cache("XDG_CACHE_HOME", "/tmp/t-cache");
  const auto vars = resolve_path_variables("com.Pellowen.tabrivo");
  EXPECT_EQ(vars.at("$APPDATA"), "/tmp/t-data/com.Pellowen.tabrivo");
  // Both data variables follow XDG_DATA_HOME and give the same folder, and the logs lie inside it.
  EXPECT_EQ(vars.at("$APPLOCALDATA"), "/tmp/t-data/com.Pellowen.tabrivo");
  EXPECT_EQ(vars.at("$APPLOG"), "/tmp/t-data/com.Pellowen.tabrivo/logs");
  EXPECT_EQ(vars.at("$APPCONFIG"), "/tmp/t-config/com.Pellowen.tabrivo");
  EXPECT_EQ(vars.at("$APPCACHE"), "/tmp/t-cache/com.Pellowen.tabrivo");
  // Where these three point depends on the user who runs the test, so only their presence is
  // checked.
  for (const char* v : {"$DESKTOP", "$DOWNLOAD", "$DOCUMENT"}) EXPECT_TRUE(vars.contains(v)) << v;
}

}  // namespace
}  // namespace tabrivo::host

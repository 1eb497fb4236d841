// The attachment command through the real dispatcher, against scripted local
// servers: where the key may go, the size limit, and the private temp file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "base/runtime.h"
#include "lib/app_state.h"
#include "lib/command.h"
#include "platform/keyring.h"
#include "redmine/http_client.h"
#include "support/http_server.h"
#include "support/store_support.h"

namespace tabrivo::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Sent as the account's key, then looked for in the request header, where it must be, and in error
// texts, where it must not.
constexpr char kKey[] = "secret-key-0123";

HttpReply file_reply(std::string body, std::string type = "image/png") {
  HttpReply r;
  r.headers = {{"Content-Type", std::move(type)}};
  r.body = std::move(body);
  return r;
}

class AttachmentCommands : public testing::Test {
 protected:
  void SetUp() override {
    // No desktop handlers: opening fails after the file is written, the same way everywhere.
    home_.env().set("XDG_DATA_DIRS", (home_.root() / "no-apps").string());
    // Both search paths have to point at missing folders, or an installed desktop's handlers could
    // still be found.
    home_.env().set("XDG_CONFIG_DIRS", (home_.root() / "no-config").string());
    state_ = std::make_shared<AppState>(runtime_.executor(), home_.open());
    // The account must exist before any attachment command, since its URL decides which addresses
    // are accepted. This step must not contact the server either: some tests later expect
    // server_.connections() to be 0.
    ASSERT_TRUE(call("setup_redmine", {{"url", base_}, {"apiKey", kKey}}).ok());
  }

  // Sends one command through the dispatcher and blocks until its reply. The promise is shared
  // with the reply callback so that a reply arriving after the 20 second limit still finds it
  // alive, although this function has already returned.
  Result<json> call(const std::string& cmd, json args) {
    auto promise = std::make_shared<std::promise<Result<json>>>();
    auto future = promise->get_future();
    Invocation inv{cmd, std::move(args), {}, [promise](Result<json> r) { promise->set_value(std::move(r)); }};
    EXPECT_TRUE(
        dispatch_command(std::move(inv), CommandEnv{runtime_.executor(), state_, {"com.Pellowen.tabrivo"}}));
    if (future.wait_for(20s) != std::future_status::ready) return make_error("<no reply>");
    return future.get();
  }

  // The inner arguments travel as JSON text inside the outer JSON object, hence dump(); passing
  // the object itself is refused, as a case further down shows.
  Result<json> run(const std::string& sub, const json& args) {
    return call("run_quarn_command", {{"command", sub}, {"args", args.dump()}});
  }

  // The parsed reply of a Base64 request (a JSON text, as the dialog reads it).
  json base64(const std::string& url) {
    // The command reports even its failures as a successful reply whose text holds success and
    // error, so a failed Result here is itself a test failure and yields a null value.
    Result<json> r = run("get_attachment_base64", {{"url", url}});
    EXPECT_TRUE(r.ok() && r->is_string()) << (r.ok() ? r->dump() : r.error());
    return r.ok() && r->is_string() ? json::parse(r->get<std::string>()) : json();
  }

  fs::path attachments() const { return home_.root() / "cache" / "com.Pellowen.tabrivo" / "attachments"; }

  // Every file under our attachment folder.
  std::vector<fs::path> written() const {
    std::vector<fs::path> out;
    // With the error code, a folder that does not exist yet gives an empty list instead of an
    // exception, which is what the checks for "nothing written" rely on.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(attachments(), ec); !ec && it != fs::end(it); ++it) {
      if (it->is_regular_file()) out.push_back(it->path());
    }
    return out;
  }

  // Declared before base_, because members are initialized in order and base_ is built from this
  // server's port.
  HttpServer server_{[](const HttpRequest& req) {
    if (req.path() == "/redmine/attachments/download/7/shot.png") {
      // The length is given because the body contains a zero byte, at which a plain C string would
      // end. The media type has capitals and a parameter, so the test can see it reduced to
      // image/png.
      return file_reply(std::string("\x89PNG\r\n\x1a\n\0\xff", 10), "image/PNG; charset=binary");
    }
    if (req.path() == "/redmine/attachments/download/8/huge.bin") {
      // Announces more than the limit; the client must stop at the headers.
      HttpReply r = file_reply("tiny", "application/octet-stream");
      // The automatic length is switched off so that the header below can announce 268435457
      // bytes, one more than the limit, while only the four bytes of "tiny" are sent.
      r.send_length = false;
      r.headers.emplace_back("Content-Length", "268435457");
      r.close = true;
      return r;
    }
    if (req.path().starts_with("/redmine/attachments/download/9/"))
      return file_reply("hello\n", "text/plain");
    return HttpReply::empty(404);
  }};
  std::string base_ = server_.url() + "/redmine/";
  StoreHome home_;
  Runtime runtime_{2};
  std::shared_ptr<AppState> state_;
};

TEST_F(AttachmentCommands, FetchesTheFileWithTheKeyAsMediaTypeAndBase64) {
  json reply = base64(server_.url() + "/redmine/attachments/download/7/shot.png");
  EXPECT_EQ(reply["success"], true) << reply;
  EXPECT_EQ(reply["data"]["mime"], "image/png");
  EXPECT_EQ(reply["data"]["base64"], keyring::to_base64(std::string("\x89PNG\r\n\x1a\n\0\xff", 10)));
  // The key goes along as a request header; the URL passed to the command does not contain it.
  EXPECT_EQ(server_.last_request().header("x-redmine-api-key"), kKey);

  // The 404 becomes a fixed code inside the reply, not a failed command.
  json missing = base64(server_.url() + "/redmine/attachments/download/1/gone.png");
  EXPECT_EQ(missing["success"], false);
  EXPECT_EQ(missing["error"], "ERR_NOT_FOUND");
}

TEST_F(AttachmentCommands, RefusesEveryOtherAddressWithoutConnecting) {
  // Serves the same path on another port, so the first URL below differs from a good one in its
  // port alone.
  HttpServer other([](const HttpRequest&) { return file_reply("stolen"); });
  const std::string port = std::to_string(server_.port());
  const std::string path = "/redmine/attachments/download/7/shot.png";
  const std::vector<std::string> urls = {
      other.url() + path,                                 // another port
      "http://localhost:" + port + path,                  // another host name for the same machine
      "https://127.0.0.1:" + port + path,                 // another scheme
      server_.url() + "/other/attachments/download/7/x",  // outside the base path
      server_.url() + "/redmine-old/attachments/7/x",     // a sibling that merely shares the prefix
      server_.url() + "/redmine/../secret",               // climbing out of it
      "http://user:pw@127.0.0.1:" + port + path,          // credentials of its own
      "file:///etc/passwd",
      "not a url",
      "",
  };
  // Each address goes through both commands because they report differently: the Base64 one inside
  // its reply, the opening one as a failed Result.
  for (const std::string& url : urls) {
    json reply = base64(url);
    EXPECT_EQ(reply["success"], false) << url;
    EXPECT_TRUE(reply["error"].get<std::string>().starts_with("refused")) << url << ": " << reply;
    Result<json> open = run("open_attachment_temp", {{"url", url}, {"filename", "x.txt"}});
    ASSERT_FALSE(open.ok()) << url;
    EXPECT_TRUE(open.error().starts_with("refused")) << open.error();
    EXPECT_EQ(open.error().find(kKey), std::string::npos);
  }
  // Zero connections on both servers show that the address is judged before any network traffic,
  // not after a failed request.
  EXPECT_EQ(other.connections(), 0);
  EXPECT_EQ(server_.connections(), 0);
  EXPECT_TRUE(written().empty());
}

TEST_F(AttachmentCommands, StopsAtTheSizeLimitWithAClearError) {
  const std::string url = server_.url() + "/redmine/attachments/download/8/huge.bin";
  json reply = base64(url);
  EXPECT_EQ(reply["success"], false);
  EXPECT_EQ(reply["error"], "reply too large: the body exceeds the limit of 268435456 bytes");
  // The limit holds for the opening command as well, and the check on written() shows that no
  // partial file stays behind.
  Result<json> open = run("open_attachment_temp", {{"url", url}, {"filename", "huge.bin"}});
  ASSERT_FALSE(open.ok());
  EXPECT_EQ(open.error(), "reply too large: the body exceeds the limit of 268435456 bytes");
  EXPECT_TRUE(written().empty());
}

TEST_F(AttachmentCommands, WritesAPrivateFileWithASafeNameInsideOurFolder) {
  struct Case {
    std::string filename;
    std::string stored;
  };
  // Only the last path component is kept, with backslashes counting as separators too. Leading
  // dots go, and a name with nothing left becomes "attachment". The characters ; | and $ turn into
  // underscores, while brackets, spaces and accented letters stay. A long name is cut in its stem
  // so that the extension survives: 116 letters plus ".log" make 120.
  const std::vector<Case> cases = {
      {"notes.txt", "notes.txt"},
      {"../../x", "x"},
      {"..\\..\\evil.sh", "evil.sh"},
      {"/etc/passwd", "passwd"},
      {"..", "attachment"},
      {"", "attachment"},
      {".bashrc", "bashrc"},
      {"a;b|c$(d).txt", "a_b_c_(d).txt"},
      {"informe de año.pdf", "informe de año.pdf"},
      {std::string(300, 'n') + ".log", std::string(116, 'n') + ".log"},
  };
  for (const Case& c : cases) {
    // The URL ends in "any", so a stored name that matches the table can only come from the
    // filename argument.
    const std::string url = server_.url() + "/redmine/attachments/download/9/any";
    Result<json> r = run("open_attachment_temp", {{"url", url}, {"filename", c.filename}});
    // Nothing handles files here, so the opening itself fails, after the write.
    EXPECT_FALSE(r.ok()) << c.filename;
    if (!r.ok()) {
      EXPECT_EQ(r.error().find(kKey), std::string::npos) << r.error();
    }
    std::vector<fs::path> files = written();
    ASSERT_EQ(files.size(), 1u) << c.filename;
    const fs::path file = files[0];
    EXPECT_EQ(file.filename().string(), c.stored);
    // Each file gets a folder of its own directly below attachments().
    EXPECT_EQ(file.parent_path().parent_path(), attachments());
    EXPECT_EQ(read_file(file), "hello\n");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: the owner alone may read and
    // write the file, and both folders are closed to everyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.filename;
    ASSERT_EQ(::stat(file.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(attachments().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Clearing the folder lets the next round expect exactly one file again.
    fs::remove_all(file.parent_path());
  }
}

TEST_F(AttachmentCommands, RefusesUnknownCommandsAndUnreadableArguments) {
  struct Case {
    json invocation;
    std::string error;
  };
  const std::string bad = "invalid args `args` for command `run_quarn_command`: ";
  // Text that is not JSON and JSON that is not an object give the same error. The url "u" is no
  // valid address, yet the complaint is about filename, so argument types are checked before the
  // address. The last row passes an object where text is due and fails earlier, in the general
  // argument reading.
  const std::vector<Case> cases = {
      {{{"command", "rm_rf"}, {"args", "{}"}}, "unknown attachment command: rm_rf"},
      {{{"command", "get_attachment_base64"}, {"args", "{not json"}}, bad + "not the JSON text of an object"},
      {{{"command", "get_attachment_base64"}, {"args", "[]"}}, bad + "not the JSON text of an object"},
      {{{"command", "get_attachment_base64"}, {"args", "{\"url\":7}"}}, bad + "`url` must be a string"},
      {{{"command", "open_attachment_temp"}, {"args", R"({"url":"u"})"}},
       bad + "`filename` must be a string"},
      {{{"command", "get_attachment_base64"}, {"args", json::object()}},
       "invalid args `args` for command `run_quarn_command`: invalid type: map, expected a string"},
  };
  for (const Case& c : cases) {
    Result<json> r = call("run_quarn_command", c.invocation);
    ASSERT_FALSE(r.ok()) << c.invocation;
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_EQ(server_.connections(), 0);
}

// Without a length header the end of the body is marked only by the closing connection, so the
// client has to count bytes as they arrive. The same 5000 byte body fails at a limit of 4999 and
// passes at 5000: the limit itself is still allowed.
TEST(AttachmentTransport, StopsABodyWithoutLengthAtTheLimit) {
  HttpServer server([](const HttpRequest&) {
    HttpReply r = file_reply(std::string(5000, 'x'));
    r.send_length = false;
    r.close = true;
    return r;
  });
  Result<HttpClient> client = HttpClient::create({});
  ASSERT_TRUE(client.ok());
  Result<HttpResponse> cut =
      client->send(HttpMethod::Get, server.url() + "/", nullptr, BodyRead::Always, 4999);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error(), "reply too large: the body exceeds the limit of 4999 bytes");
  Result<HttpResponse> whole =
      client->send(HttpMethod::Get, server.url() + "/", nullptr, BodyRead::Always, 5000);
  ASSERT_TRUE(whole.ok()) << whole.error();
  EXPECT_EQ(whole->body.size(), 5000u);
}

}  // namespace
}  // namespace tabrivo::test

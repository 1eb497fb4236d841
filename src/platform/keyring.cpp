/*
 * Seals byte strings with a 32-byte master key and opens them again. protect() and unprotect()
 * both get the key from master_key(), which tries the key file, then the keys cached in this
 * process, then the Secret Service; only protect() lets it create one. A new key goes to the
 * Secret Service if that answers and accepts it, else to the key file. An empty note file records
 * that the service holds the key, so that a service failure is then reported instead of a second
 * key being made.
 */
#include "platform/keyring.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "base/os.h"
#include "platform/paths.h"

namespace tabrivo::keyring {

namespace {

namespace fs = std::filesystem;

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;
// sizeof(Key) serves as the byte count when keys are read and decoded, and an error text below
// names 32 bytes.
static_assert(sizeof(Key) == 32);

// Long enough for a keyring that has to start up, short enough that a stuck
// session bus does not hold the store for long.
constexpr guint kSecretServiceTimeoutMs = 5000;

struct Paths {
  fs::path dir;   // $XDG_CONFIG_HOME/tabrivo
  fs::path key;   // master.key
  fs::path note;  // master.key.secret-service
};

// $HOME as set (even relative), else the account's home folder from the user database.
fs::path key_home() {
  const char* home = std::getenv("HOME");
  std::string h = home != nullptr ? home : "";
  if (h.empty()) {
    struct passwd pw;
    struct passwd* found = nullptr;
    std::array<char, 4096> buf;
    // getpwuid_r also returns 0 when the user has no entry, so found has to be checked as well.
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr) {
      // pw_dir points into buf, so the text is copied before buf goes out of scope.
      h = found->pw_dir;
    }
  }
  return h;
}

Result<Paths> paths() {
  const fs::path base = platform::xdg_base_dir(platform::XdgBase::Config, key_home());
  // An empty base would give the relative path "tabrivo/master.key", and the key would land in
  // whatever the working directory is.
  if (base.empty()) return make_error("No home folder to keep the master key in");
  Paths p;
  p.dir = base / "tabrivo";
  p.key = p.dir / "master.key";
  p.note = p.dir / "master.key.secret-service";
  return p;
}

bool forced_file() {
  const char* v = std::getenv("TABRIVO_KEYRING");
  // Only the exact text "file" counts; "FILE" or "1" leaves the Secret Service in use.
  return v != nullptr && std::string_view(v) == "file";
}

// --- the file backend -------------------------------------------------------

Result<std::optional<Key>> load_file(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    int err = errno;
    // Only a missing file means "no key yet". Any other failure, including the ELOOP that
    // O_NOFOLLOW gives for a symbolic link, must be an error, or master_key() would go on and use
    // a different key.
    if (err == ENOENT) return std::optional<Key>{};
    return make_error("The master key " + path.string() + " cannot be read: " + os_error_text(err));
  }
  // One byte more than a key, so that an oversized file shows: with 33 bytes got becomes 33 and
  // the size check fails, where a 32-byte buffer would accept the first 32.
  std::array<unsigned char, sizeof(Key) + 1> buf;
  std::size_t got = 0;
  while (got < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int err = errno;
      ::close(fd);
      return make_error("The master key " + path.string() + " cannot be read: " + os_error_text(err));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (got != sizeof(Key)) {
    sodium_memzero(buf.data(), buf.size());
    return make_error("The master key " + path.string() + " is damaged: it must hold exactly 32 bytes");
  }
  Key k;
  std::copy_n(buf.begin(), k.size(), k.begin());
  sodium_memzero(buf.data(), buf.size());
  return std::optional<Key>(k);
}

Status make_private_dir(const fs::path& dir) {
  std::error_code ec;
  // Only the parents are made here, with default permissions; the last folder is made by mkdir so
  // that it starts out with mode 0700.
  fs::create_directories(dir.parent_path(), ec);
  if (ec) return make_error("Cannot create " + dir.parent_path().string() + ": " + os_error_text(ec.value()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return make_error("Cannot create " + dir.string() + ": " + os_error_text(errno));
  }
  return ok_status();
}

// Writes a new key under a temporary name and links it into place, so that a
// reader never sees half a key and two processes starting at once agree on one.
Result<Key> create_file(const Paths& ps) {
  if (Status st = make_private_dir(ps.dir); !st) return std::move(st).take_error();
  Key k;
  randombytes_buf(k.data(), k.size());

  // The temporary file sits in the key's own folder because link() cannot cross file systems.
  // mkstemp replaces the six X's in place, so tmp then holds the real name.
  std::string tmp = (ps.dir / "master.key.XXXXXX").string();
  int fd = ::mkstemp(tmp.data());  // mode 0600
  if (fd < 0)
    return make_error("Cannot create the master key in " + ps.dir.string() + ": " + os_error_text(errno));
  Status written = ok_status();
  // The bytes are written and synced before the link is made, so the final name never stands for a
  // key that has not reached the disk.
  if (const int err = write_all(fd, k.data(), k.size()); err != 0) {
    written = make_error(os_error_text(err));
  } else if (::fsync(fd) != 0) {
    written = make_error(os_error_text(errno));
  }
  ::close(fd);
  if (!written) {
    ::unlink(tmp.c_str());
    return make_error("Cannot write the master key " + ps.key.string() + ": " + written.error());
  }
  // link() fails with EEXIST when the name is taken, where rename() would replace the other
  // process's key.
  int linked = ::link(tmp.c_str(), ps.key.c_str());
  // Saved before unlink(), which may change errno.
  int err = errno;
  ::unlink(tmp.c_str());
  if (linked != 0) {
    if (err != EEXIST)
      return make_error("Cannot store the master key " + ps.key.string() + ": " + os_error_text(err));
    // Another process was first: its key is loaded and returned, and the one generated here is
    // dropped.
    Result<std::optional<Key>> theirs = load_file(ps.key);
    if (!theirs) return std::move(theirs).take_error();
    if (!*theirs) return make_error("The master key " + ps.key.string() + " vanished while it was created");
    return **theirs;
  }
  return k;
}

// --- the Secret Service backend --------------------------------------------

const SecretSchema* schema() {
  static const SecretSchema s = [] {
    // Zeroing the structure leaves the attribute after "purpose" without a name, which ends the
    // list.
    SecretSchema v{};
    v.name = "com.Pellowen.tabrivo.MasterKey";
    v.flags = SECRET_SCHEMA_NONE;
    v.attributes[0].name = "purpose";
    v.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return v;
  }();
  return &s;
}

// Whether a session bus can be reached without starting one: GDBus would
// otherwise try to launch a bus through X11, which can hang a headless run.
bool bus_reachable() {
  const char* addr = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // A set address is taken at its word; only without one is the usual socket in the runtime folder
  // looked for.
  if (addr != nullptr && addr[0] != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] == '\0') return false;
  struct stat st;
  return ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Carries the result from on_ready() to the loop in bounded(). It lives on bounded()'s stack, so
// that function must not return before the callback has run.
struct Pending {
  GAsyncResult* result = nullptr;
};

void on_ready(GObject*, GAsyncResult* r, gpointer p) {
  // The caller's reference ends with the callback, so one is added here; bounded() releases it
  // after finish has read the result.
  static_cast<Pending*>(p)->result = G_ASYNC_RESULT(g_object_ref(r));
}

gboolean on_timeout(gpointer cancellable) {
  // Cancelling does not end the wait by itself: the call still completes through on_ready(), now
  // with an error, and that ends the loop.
  g_cancellable_cancel(G_CANCELLABLE(cancellable));
  return G_SOURCE_REMOVE;
}

// Runs one asynchronous libsecret call on a private main context of this
// thread, cancelling it when it takes longer than the time-out.
template <class Start, class Finish>
auto bounded(Start start, Finish finish) {
  GMainContext* ctx = g_main_context_new();
  // The context must be the thread default before start runs, because the call delivers its
  // callback to the context that was current when it began.
  g_main_context_push_thread_default(ctx);
  GCancellable* cancel = g_cancellable_new();
  GSource* timer = g_timeout_source_new(kSecretServiceTimeoutMs);
  g_source_set_callback(timer, on_timeout, cancel, nullptr);
  g_source_attach(timer, ctx);
  Pending pending;
  start(cancel, &pending);
  while (pending.result == nullptr) g_main_context_iteration(ctx, TRUE);
  auto out = finish(pending.result);
  // The timer holds a plain pointer to cancel without a reference, so it is destroyed before
  // cancel is released.
  g_source_destroy(timer);
  g_source_unref(timer);
  g_object_unref(pending.result);
  g_object_unref(cancel);
  g_main_context_pop_thread_default(ctx);
  g_main_context_unref(ctx);
  return out;
}

std::string take_message(GError* e) {
  std::string m = e != nullptr ? e->message : "unknown failure";
  if (e != nullptr) g_error_free(e);
  return m;
}

// Three outcomes: answered with a secret, answered without one (no key is stored yet), and not
// answered, with the reason in error. Only the second lets master_key() create a key in the
// service.
struct Lookup {
  bool answered = false;
  std::optional<std::string> secret;
  std::string error;
};

Lookup secret_service_lookup() {
  return bounded(
      [](GCancellable* c, Pending* p) {
        // The attribute pair must be the same as in secret_service_store(), or a stored key would
        // not be found again. The null pointer ends the argument list.
        secret_password_lookup(schema(), c, on_ready, p, "purpose", "master-key",
                               static_cast<char*>(nullptr));
      },
      [](GAsyncResult* r) {
        Lookup l;
        GError* e = nullptr;
        gchar* pw = secret_password_lookup_finish(r, &e);
        if (e != nullptr) {
          l.error = take_message(e);
          return l;
        }
        // No error and a null password means that the service was reached but has no matching
        // item.
        l.answered = true;
        if (pw != nullptr) {
          l.secret = std::string(pw);
          secret_password_free(pw);
        }
        return l;
      });
}

Status secret_service_store(const std::string& encoded) {
  return bounded(
      [&encoded](GCancellable* c, Pending* p) {
        secret_password_store(schema(), SECRET_COLLECTION_DEFAULT, "Tabrivo master key", encoded.c_str(), c,
                              on_ready, p, "purpose", "master-key", static_cast<char*>(nullptr));
      },
      [](GAsyncResult* r) -> Status {
        GError* e = nullptr;
        if (!secret_password_store_finish(r, &e)) return make_error(take_message(e));
        return ok_status();
      });
}

std::optional<Key> key_from_base64(const std::string& text) {
  std::optional<std::string> bytes = from_base64(text);
  if (!bytes) return std::nullopt;
  std::string& raw = *bytes;
  // Text that decodes but is not 32 bytes long is refused just like text that is not base64.
  if (raw.size() != sizeof(Key)) {
    sodium_memzero(raw.data(), raw.size());
    return std::nullopt;
  }
  Key k;
  std::copy_n(reinterpret_cast<const unsigned char*>(raw.data()), k.size(), k.begin());
  sodium_memzero(raw.data(), raw.size());
  return k;
}

// Also guards g_from_service. It is held during the Secret Service calls, so a lookup and a store,
// each with its own 5-second time-out, can make other callers wait about 10 seconds.
std::mutex g_mutex;                         // one creator at a time in this process
std::map<std::string, Key> g_from_service;  // keys fetched from the Secret Service, by folder

Result<Key> master_key(bool create) {
  Result<Paths> ps = paths();
  if (!ps) return std::move(ps).take_error();
  std::lock_guard<std::mutex> lock(g_mutex);

  Result<std::optional<Key>> file = load_file(ps->key);
  if (!file) return std::move(file).take_error();
  // A key file wins over the Secret Service, whether or not the service could be reached.
  if (*file) return **file;

  if (!forced_file()) {
    std::error_code ec;
    bool noted = fs::exists(ps->note, ec);
    if (auto it = g_from_service.find(ps->dir.string()); it != g_from_service.end()) return it->second;
    if (bus_reachable()) {
      Lookup l = secret_service_lookup();
      if (l.answered && l.secret) {
        std::optional<Key> k = key_from_base64(*l.secret);
        sodium_memzero(l.secret->data(), l.secret->size());
        // An unreadable stored key is an error and is not replaced, since values sealed with the
        // old key could then no longer be opened.
        if (!k) return make_error("The master key kept in the Secret Service is damaged");
        g_from_service[ps->dir.string()] = *k;
        return *k;
      }
      if (l.answered) {
        if (!create) return make_error("No master key has been created in the Secret Service");
        Key k;
        randombytes_buf(k.data(), k.size());
        std::string encoded = to_base64(std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
        Status stored = secret_service_store(encoded);
        sodium_memzero(encoded.data(), encoded.size());
        if (stored) {
          if (make_private_dir(ps->dir)) {
            // The note stays empty; its existence is all that counts. The key is already stored,
            // so the result does not depend on the note.
            int fd = ::open(ps->note.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            if (fd >= 0) ::close(fd);
          }
          g_from_service[ps->dir.string()] = k;
          return k;
        }
        // Without a note the refusal is not final: control falls through to create_file(), which
        // generates a key of its own.
        if (noted) return make_error("The Secret Service refused to keep the master key: " + stored.error());
      } else if (noted) {
        return make_error("The Secret Service that holds the master key does not answer: " + l.error);
      }
    } else if (noted) {
      return make_error("The master key is kept in the Secret Service, and no session bus is reachable");
    }
  }

  // unprotect() ends here when no key is found; a fresh key could not open an existing value
  // anyway.
  if (!create) return make_error("No master key has been created in " + ps->dir.string());
  return create_file(*ps);
}

}  // namespace

std::string to_base64(std::string_view bytes) {
  // The length macro counts the terminating NUL: 32 bytes need 45 characters here, and the resize
  // below leaves 44.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::optional<std::string> from_base64(std::string_view text) {
  // An upper bound, cut to the real length afterwards: 44 characters give 44 / 4 * 3 + 3 = 36
  // bytes of room for a 32-byte key.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  const char* end = nullptr;
  // Given an end pointer, the decoder stops at the first foreign character and still returns 0, so
  // end must be compared with the end of the text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                        nullptr, &len, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

Result<std::string> protect(std::string_view plain) {
  if (sodium_init() < 0) return make_error("libsodium could not be initialised");
  Result<Key> key = master_key(true);
  if (!key) return std::move(key).take_error();
  // The layout is nonce (24 bytes), authentication tag (16), then ciphertext as long as the input,
  // so 10 bytes become 50. unprotect() relies on this order.
  std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(out.data());
  // A fresh random nonce for each call, so sealing the same text twice gives different results.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                        key->data());
  sodium_memzero(key->data(), key->size());
  return out;
}

Result<std::string> unprotect(std::string_view sealed) {
  if (sodium_init() < 0) return make_error("libsodium could not be initialised");
  // Keeps the subtraction below from wrapping around. Exactly 40 bytes is allowed and stands for
  // an empty value.
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
    return make_error("The protected value is too short");
  }
  Result<Key> key = master_key(false);
  if (!key) return std::move(key).take_error();
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  std::string out(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
  int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()),
                                      nonce + crypto_secretbox_NONCEBYTES,
                                      sealed.size() - crypto_secretbox_NONCEBYTES, nonce, key->data());
  // The key is wiped before rc is looked at, so both outcomes clear it.
  sodium_memzero(key->data(), key->size());
  if (rc != 0) return make_error("The protected value cannot be opened with this user's master key");
  return out;
}

}  // namespace tabrivo::keyring

/*
 * Gives tests throwaway folders, reversible environment changes and real child processes. Child
 * forks with a merged environment and sends output to files that out() and err() read back;
 * running(), wait() and the destructor collect the exit status through one path built on
 * wait_until. Xvfb learns its display number through a pipe and publishes it only once a client
 * can connect.
 */
#include "support/shell_support.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tabrivo::test {

TempDir::TempDir() {
  std::string tmpl = "/tmp/tabrivo-shell.XXXXXX";
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Restore permissions that a test took away, so everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    // Rights come back before increment(), because that step opens the directory; a folder without
    // read or search rights would end the walk there.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::~ScopedEnv() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
}

void ScopedEnv::set(const std::string& name, std::optional<std::string> value) {
  // Only the first change of a name records the old value: if A is 1 and is set to 2, then 3, the
  // destructor still puts back 1.
  if (!saved_.contains(name)) {
    const char* old = std::getenv(name.c_str());
    saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
  }
  if (value) {
    setenv(name.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name.c_str());
  }
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // This last check counts a condition that came true during the final sleep.
    if (std::chrono::steady_clock::now() >= end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

namespace {

std::vector<std::string> merged_environment(const std::map<std::string, std::optional<std::string>>& env) {
  std::map<std::string, std::string> all;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv = *e;
    // The split is at the first '=', so A=b=c gives the name A and the value b=c.
    const auto eq = kv.find('=');
    if (eq != std::string::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  for (const auto& [k, v] : env) {
    if (v) {
      all[k] = *v;
    } else {
      all.erase(k);
    }
  }
  std::vector<std::string> out;
  for (const auto& [k, v] : all) out.push_back(k + "=" + v);
  return out;
}

// The pointers lead into the strings of `v`, which must outlive the result unchanged; execve needs
// the closing null.
std::vector<char*> c_strings(std::vector<std::string>& v) {
  std::vector<char*> out;
  for (auto& s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // Death by SIGKILL (9) gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv,
             const std::map<std::string, std::optional<std::string>>& env,
             const std::filesystem::path& output_dir) {
  // Children started in one folder each get their own files; a shared file would be overwritten.
  static std::atomic<int> started{0};
  const std::string name = "child-" + std::to_string(started++);
  out_ = output_dir / (name + ".stdout");
  err_ = output_dir / (name + ".stderr");
  // The argument and environment arrays are built before fork(): if the process has other threads,
  // the child may make only async-signal-safe calls until execve.
  std::vector<std::string> args = argv;
  std::vector<std::string> envs = merged_environment(env);
  auto cargs = c_strings(args);
  auto cenv = c_strings(envs);
  const int out_fd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err_fd = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    const int null_fd = ::open("/dev/null", O_RDONLY);
    dup2(null_fd, 0);
    setpgid(0, 0);  // its own group, so that its helpers go with it
    if (chdir(output_dir.c_str()) != 0) _exit(127);
    // There is no PATH search, and a relative argv[0] is resolved from output_dir because of the
    // chdir above.
    execve(cargs[0], cargs.data(), cenv.data());
    _exit(127);
  }
  ::close(out_fd);
  ::close(err_fd);
}

Child::~Child() {
  // A set status_ means the child has been reaped and its pid may belong to another process, so
  // nothing is killed then. The kill by pid covers a child that has not yet made its own group.
  if (pid_ > 0 && !status_) {
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    wait(std::chrono::milliseconds(5000));
  }
}

bool Child::running() {
  wait(std::chrono::milliseconds(0));
  return !status_;
}

std::optional<int> Child::wait(std::chrono::milliseconds limit) {
  if (status_ || pid_ <= 0) return status_;
  wait_until(
      [this] {
        int st = 0;
        // A pid can be reaped only once, so the decoded status is kept and later calls return it
        // without asking again.
        if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = decode_status(st);
        return status_.has_value();
      },
      limit);
  return status_;
}

void Child::signal(int sig) {
  if (pid_ > 0 && !status_) ::kill(pid_, sig);
}

std::string Child::out() const { return read_file(out_); }
std::string Child::err() const { return read_file(err_); }

Xvfb::Xvfb() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // -displayfd writes the chosen display number to fd 3.
    if (fds[1] == 3) {
      // dup2 onto the same descriptor would do nothing and leave close-on-exec set, so the flag is
      // cleared by hand.
      fcntl(3, F_SETFD, 0);
    } else {
      dup2(fds[1], 3);
    }
    const int null_fd = ::open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(fds[1]);
  // The parent's write end is closed by now, so if Xvfb exits early the read returns 0 and the
  // loop ends without using up the 20 seconds.
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (poll(&p, 1, 200) <= 0) continue;
    char c;
    const ssize_t n = ::read(fds[0], &c, 1);
    if (n <= 0 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) return;
  // The number comes before the server takes clients: on a loaded machine a
  // client started at once can fail to connect, so wait for one that can.
  const std::string probe = "xwininfo -root -display :" + number + " >/dev/null 2>&1";
  // The probe shares the deadline of the read loop. If it never succeeds, display_ stays empty and
  // ok() is false.
  while (std::chrono::steady_clock::now() < end) {
    if (std::system(probe.c_str()) == 0) {
      display_ = ":" + number;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int st;
    // SIGTERM gets about 2 seconds (100 waits of 20 ms) before SIGKILL. Once this loop has reaped
    // the server, the next waitpid returns -1, not 0, so no second signal is sent.
    for (int i = 0; i < 100 && waitpid(pid_, &st, WNOHANG) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waitpid(pid_, &st, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      waitpid(pid_, &st, 0);
    }
  }
}

}  // namespace tabrivo::test

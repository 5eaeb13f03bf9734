/*
 * Starts a child process on three pipes and lets a test talk to it line by line. Input is written
 * directly, while output arrives only when a wait calls pump, which reads both output streams and
 * has split_lines cut standard output into lines_. The waits share cursor_, the index of the first
 * line not yet consumed, so a line passed over by one wait is not seen by the next. wait_exit
 * collects the exit code and sets pid_ to -1, which marks the process as gone.
 */
#include "support/engine_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

int64_t now_ms() {
  using namespace std::chrono;
  // The steady clock keeps deadlines right when the system time is changed.
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void make_pipe(int fds[2]) {
  // The flag closes these descriptors at exec, while the copies dup2 makes on 0, 1 and 2 stay
  // open. Without it the engine would hold a write end of its own input and never meet its end.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

// O_NONBLOCK belongs to the open file description: set on the engine's end
// before the fork, it is what the engine's descriptor refers to after dup2,
// while the test's end of the same pipe stays blocking.
void make_nonblocking(int fd) {
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
    throw std::runtime_error("O_NONBLOCK failed");
}

}  // namespace

engine_process::engine_process(const std::string& path, const std::vector<std::string>& args,
                               const engine_pipes& pipes) {
  // A write to an engine that has ended then fails with an error instead of killing the test
  // process. The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  make_pipe(in);
  make_pipe(out);
  make_pipe(err);
  if (pipes.nonblocking_input) make_nonblocking(in[0]);
  if (pipes.nonblocking_output) make_nonblocking(out[1]);
  if (pipes.output_pipe_size > 0 && fcntl(out[0], F_SETPIPE_SZ, pipes.output_pipe_size) < 0)
    throw std::runtime_error("F_SETPIPE_SZ failed");
  in_fd_ = in[1];
  if (pipes.input_before_start) {
    // Nobody reads the pipe yet, so a write larger than its capacity would block for ever.
    if (pipes.input_before_start->size() > PIPE_BUF) throw std::runtime_error("input too long for a pipe");
    send_raw(*pipes.input_before_start);
    close_input();
  }
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and the stdio buffers copied
    // from the test process.
    _exit(127);
  }
  // The engine's ends must go from this process: while it held a write end of the output pipes,
  // reading them would never report the end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  out_fd_ = out[0];
  err_fd_ = err[0];
}

// Closing the input first lets an engine that stops at the end of its input leave by itself;
// wait_exit kills it after 5 seconds otherwise.
engine_process::~engine_process() {
  close_input();
  if (pid_ > 0) {
    if (wait_exit(5000) < 0 && pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

void engine_process::send_raw(const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  // A write may take only part of the bytes, so the rest is offered again. After close_input
  // nothing is written.
  while (left > 0 && in_fd_ >= 0) {
    ssize_t written = write(in_fd_, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the engine has gone; the test sees it in its output
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

void engine_process::send(const std::string& line) { send_raw(line + "\n"); }

void engine_process::close_input() {
  if (in_fd_ >= 0) close(in_fd_);
  in_fd_ = -1;
}

bool engine_process::pump(int timeout_ms) {
  pollfd fds[2];
  int count = 0;
  if (out_fd_ >= 0) fds[count++] = {out_fd_, POLLIN, 0};
  if (err_fd_ >= 0) fds[count++] = {err_fd_, POLLIN, 0};
  if (count == 0) return false;
  int ready = poll(fds, count, timeout_ms);
  // A timeout or an interrupted poll also counts as "still open", so callers must check their
  // deadline or their progress themselves.
  if (ready <= 0) return true;
  for (int i = 0; i < count; ++i) {
    // A hang-up sets revents too; the read then returns 0 and the stream is closed below.
    if (fds[i].revents == 0) continue;
    char chunk[65536];
    ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    bool is_out = fds[i].fd == out_fd_;
    if (got <= 0) {
      close(fds[i].fd);
      (is_out ? out_fd_ : err_fd_) = -1;
      continue;
    }
    if (is_out) {
      partial_.append(chunk, static_cast<std::size_t>(got));
      split_lines();
    } else {
      err_.append(chunk, static_cast<std::size_t>(got));
    }
  }
  return out_fd_ >= 0 || err_fd_ >= 0;
}

// Bytes after the last newline wait in partial_ for the next chunk: "ab\ncd" adds "ab" and keeps
// "cd", and a following "e\n" completes "cde".
void engine_process::split_lines() {
  std::size_t start = 0;
  for (std::size_t newline; (newline = partial_.find('\n', start)) != std::string::npos;
       start = newline + 1)
    lines_.push_back(partial_.substr(start, newline - start));
  partial_.erase(0, start);
}

bool engine_process::wait_for(const std::function<bool(const std::string&)>& match,
                              int timeout_ms, std::string* found) {
  int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    // Lines already received are tested before the clock is looked at, so even a timeout of 0
    // searches them.
    while (cursor_ < lines_.size()) {
      const std::string& line = lines_[cursor_++];
      if (match(line)) {
        if (found != nullptr) *found = line;
        return true;
      }
    }
    int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    // Once both streams are closed no further line can come, and the wait ends before its
    // deadline.
    if (!pump(static_cast<int>(left)) && cursor_ >= lines_.size()) return false;
  }
}

bool engine_process::collect_until(const std::function<bool(const std::string&)>& last, int timeout_ms,
                                   std::vector<std::string>& consumed) {
  return wait_for(
      [&](const std::string& line) {
        // wait_for calls this once for each line it consumes, in order, so the lines are recorded
        // even when the wait fails.
        consumed.push_back(line);
        return last(line);
      },
      timeout_ms);
}

bool engine_process::wait_for_line(const std::string& exact, int timeout_ms) {
  return wait_for([&](const std::string& line) { return line == exact; }, timeout_ms);
}

bool engine_process::wait_for_prefix(const std::string& prefix, int timeout_ms,
                                     std::string* found) {
  return wait_for([&](const std::string& line) { return line.rfind(prefix, 0) == 0; }, timeout_ms,
                  found);
}

std::vector<std::string> engine_process::unread_lines() {
  std::vector<std::string> rest(lines_.begin() + static_cast<long>(cursor_), lines_.end());
  cursor_ = lines_.size();
  return rest;
}

std::vector<std::string> engine_process::drain(int quiet_ms) {
  for (;;) {
    // Each round that brings a whole line or error text starts the quiet time anew, so quiet_ms
    // does not limit the call as a whole.
    std::size_t before = lines_.size() + err_.size();
    if (!pump(quiet_ms)) break;
    if (lines_.size() + err_.size() == before) break;
  }
  return unread_lines();
}

int engine_process::wait_exit(int timeout_ms) {
  // Later calls return the stored code, since the process can be collected only once.
  if (pid_ <= 0) return exit_code_;
  int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // The pipes still hold what the engine wrote just before it ended; this reads them to their
      // end.
      while (pump(0)) {
      }
      pid_ = -1;
      // An end by a signal becomes 128 plus its number, as in shells: SIGTERM, 15, gives 143.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    int64_t left = deadline - now_ms();
    if (left <= 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
      exit_code_ = -1;
      return -1;
    }
    // Short slices let waitpid be asked again soon, and reading meanwhile keeps an engine from
    // blocking on a full pipe.
    if (!pump(static_cast<int>(left < 20 ? left : 20))) {
      // Both streams closed: the process is about to end; wait for it.
      waitpid(pid_, &status, 0);
      pid_ = -1;
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
  }
}

namespace {

engine_run_result run_to_exit(engine_process& engine, int timeout_ms) {
  // Must come before lines() and error_text() are copied, as it reads the last output.
  const int code = engine.wait_exit(timeout_ms);
  return {engine.lines(), engine.error_text(), code};
}

}  // namespace

engine_run_result engine_run(const std::string& input, int timeout_ms) {
  engine_process engine;
  engine.send_raw(input);
  engine.close_input();
  return run_to_exit(engine, timeout_ms);
}

engine_run_result engine_run_closed_input(const std::string& input, engine_pipes pipes, int timeout_ms) {
  pipes.input_before_start = input;
  engine_process engine(KOLVAR_ENGINE_PATH, {}, pipes);
  return run_to_exit(engine, timeout_ms);
}

// Drives an engine process over pipes the way a GUI does: standard input
// stays open until the test closes it, output is read as it arrives, and
// every wait has a timeout instead of a blind sleep.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// How the engine's ends of its pipes are set up.
struct engine_pipes {
  bool nonblocking_input = false;   // the engine's standard input has O_NONBLOCK
  bool nonblocking_output = false;  // the engine's standard output has O_NONBLOCK
  int output_pipe_size = 0;         // capacity of the output pipe in bytes; 0 keeps the default
  // The engine's whole input, written into its pipe and the pipe closed
  // before the engine starts: the engine meets the end of its input as soon
  // as it looks past these bytes. At most PIPE_BUF bytes, which any pipe holds.
  std::optional<std::string> input_before_start;
};

class engine_process {
 public:
  explicit engine_process(const std::string& path = KOLVAR_ENGINE_PATH,
                          const std::vector<std::string>& args = {},
                          const engine_pipes& pipes = {});
  ~engine_process();
  engine_process(const engine_process&) = delete;
  engine_process& operator=(const engine_process&) = delete;

  // Writes `line` and a newline to the engine's standard input.
  void send(const std::string& line);
  // Writes raw bytes (no newline added).
  void send_raw(const std::string& bytes);
  // Closes the engine's standard input.
  void close_input();

  // Waits for the next output line that satisfies `match`, returning it; the
  // lines before it are consumed too. Empty optional on timeout or exit.
  bool wait_for(const std::function<bool(const std::string&)>& match, int timeout_ms,
                std::string* found = nullptr);
  // As wait_for, appending every line it consumes, the matching one last, to
  // `consumed`.
  bool collect_until(const std::function<bool(const std::string&)>& last, int timeout_ms,
                     std::vector<std::string>& consumed);
  bool wait_for_line(const std::string& exact, int timeout_ms);
  bool wait_for_prefix(const std::string& prefix, int timeout_ms, std::string* found = nullptr);

  // Reads output until the engine exits; its exit code, or -1 on timeout
  // (the process is then killed).
  int wait_exit(int timeout_ms);

  // Every standard-output line received so far, and those not yet consumed
  // by a wait.
  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string> unread_lines();
  // Output lines that arrive within `quiet_ms` of silence.
  std::vector<std::string> drain(int quiet_ms);
  const std::string& error_text() const { return err_; }
  bool running() const { return pid_ > 0; }
  // The engine's process id while it runs, for its /proc entry and limits.
  pid_t pid() const { return pid_; }

 private:
  // Reads whatever is available within `timeout_ms`; false once both output
  // streams are closed.
  bool pump(int timeout_ms);
  void split_lines();

  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  int exit_code_ = -1;
  std::string partial_;
  std::string err_;
  std::vector<std::string> lines_;
  std::size_t cursor_ = 0;
};

struct engine_run_result {
  std::vector<std::string> lines;  // standard output, banner included
  std::string error_text;          // standard error
  int exit_code;                   // -1 when the engine had to be killed
};

// Starts the engine, writes `input` (lines joined as given), closes its
// input and collects everything until it exits.
engine_run_result engine_run(const std::string& input, int timeout_ms = 20000);
// The same with the input written and closed before the engine starts
// (engine_pipes::input_before_start).
engine_run_result engine_run_closed_input(const std::string& input, engine_pipes pipes = {},
                                          int timeout_ms = 20000);

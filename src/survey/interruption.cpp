#include "survey/interruption.hpp"

#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "survey/output_file.hpp"

namespace csamt::survey {
namespace {

// Whether a progress line may be open on standard error (a terminal): the
// message then starts on a line of its own.
volatile sig_atomic_t stderr_is_terminal = 0;

void put(const char* s) noexcept {
  std::size_t n = std::strlen(s);
  while (n > 0) {
    const ssize_t k = ::write(STDERR_FILENO, s, n);
    if (k <= 0) return;
    s += k;
    n -= static_cast<std::size_t>(k);
  }
}

void on_signal(int sig) {
  remove_temporary_outputs();
  const char* name = sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
  const bool some_written = committed_outputs() > 0;
  // One write of the whole line, so that it arrives in one piece.
  char line[200] = {};
  std::strcat(line, stderr_is_terminal ? "\ncsamt1d-survey: interrupted by " : "csamt1d-survey: interrupted by ");
  std::strcat(line, name);
  std::strcat(line, some_written ? "; the outputs not yet written are left as they were\n"
                                 : "; no output file was changed\n");
  put(line);
  ::_exit(128 + sig);
}

}  // namespace

void handle_interruptions() {
  stderr_is_terminal = ::isatty(STDERR_FILENO) == 1;
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigfillset(&sa.sa_mask);  // no second signal inside the handler
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace csamt::survey

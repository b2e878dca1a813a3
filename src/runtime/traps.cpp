#include "runtime/traps.hpp"

#include <fenv.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cfenv>
#include <cstring>
#include <stdexcept>

#include "io/format.hpp"
#include "runtime/fatal.hpp"
#include "runtime/trap_recovery.hpp"

namespace csamt {
namespace {

constexpr int kTrapped = FE_DIVBYZERO | FE_UNDERFLOW | FE_OVERFLOW | FE_INVALID;

const char* label_of(int code) noexcept {
  switch (code) {
    case trap_invalid: return "invalid";
    case trap_division: return "division by zero";
    case trap_overflow: return "overflow";
    case trap_underflow: return "underflow";
    default: return "";
  }
}

int code_of(int si_code) noexcept {
  switch (si_code) {
    case FPE_FLTDIV:
    case FPE_INTDIV: return trap_division;
    case FPE_FLTUND: return trap_underflow;
    case FPE_FLTOVF:
    case FPE_INTOVF: return trap_overflow;
    default: return trap_invalid;  // FPE_FLTINV and anything the platform adds
  }
}

unsigned long long pc_of(const siginfo_t* info, const void* context) noexcept {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  if (uc != nullptr) return static_cast<unsigned long long>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  if (uc != nullptr) return static_cast<unsigned long long>(uc->uc_mcontext.gregs[REG_EIP]);
#elif defined(__aarch64__)
  if (uc != nullptr) return static_cast<unsigned long long>(uc->uc_mcontext.pc);
#else
  (void)uc;
#endif
  // For SIGFPE the kernel also reports the trapping instruction here.
  return reinterpret_cast<unsigned long long>(info->si_addr);
}

void on_sigfpe(int, siginfo_t* info, void* context) {
  const int code = code_of(info->si_code);
  const unsigned long long pc = pc_of(info, context);
  // A thread that turns traps into per-evaluation failures goes on.
  if (recover_from_trap(code, pc, context)) return;
  hand(code, pc);
}

void write_all(int fd, const char* p, std::size_t n) noexcept {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k <= 0) return;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

}  // namespace

int format_trap_line(char* out, int code, unsigned long long pc) noexcept {
  std::memcpy(out, "ieee exception code ", 20);
  fmt::put_i(out + 20, code, 3);
  out[23] = ',';
  out[24] = ' ';
  const char* label = label_of(code);
  const std::size_t n = std::strlen(label);
  for (std::size_t i = 0; i < 16; ++i) out[25 + i] = i < n ? label[i] : ' ';
  std::memcpy(out + 41, ",at pc", 6);
  // The counter is unsigned; anything above the I5 range prints as asterisks.
  fmt::put_i(out + 47, pc > 99999ULL ? 100000LL : static_cast<long long>(pc), 5);
  out[52] = '\0';
  return 52;
}

std::string trap_line(int code, unsigned long long pc) {
  char buf[53];
  const int n = format_trap_line(buf, code, pc);
  return std::string(buf, static_cast<std::size_t>(n));
}

void hand(int code, unsigned long long pc) noexcept {
  // The handler never resumes the trapped computation, so the environment can
  // be quiet while the buffers are flushed.
  std::fenv_t quiet;
  std::feholdexcept(&quiet);
  char line[54];
  const int n = format_trap_line(line, code, pc);
  line[n] = '\n';
  if (fatal::StopDiversion divert = fatal::stop_diversion()) {
    // The same text, assembled without the stdio functions a signal handler
    // must not call.
    line[n + 1] = '\0';
    char err[320] = {0};
    const char* where = fatal::where();
    if (where != nullptr && where[0] != '\0') {
      std::size_t k = 0;
      auto append = [&](const char* s) {
        for (; *s != '\0' && k + 2 < sizeof err; ++s) err[k++] = *s;
      };
      append("while evaluating ");
      append(where);
      err[k++] = '\n';
      err[k] = '\0';
    }
    divert(exit_fp_trap, line, err);
  }
  // Only the first of several threads trapping at once reports and ends the
  // process; the others wait here for the end, so the report is one trap line
  // and one context line, each written whole.
  static std::atomic<bool> reporting{false};
  if (reporting.exchange(true)) {
    for (;;) ::pause();
  }
  fatal::flush_all();
  write_all(STDOUT_FILENO, line, static_cast<std::size_t>(n) + 1);
  const char* where = fatal::where();
  if (where != nullptr && where[0] != '\0') {
    char context[17 + 256 + 1];
    std::size_t k = 0;
    for (const char* p = "while evaluating "; *p != '\0'; ++p) context[k++] = *p;
    for (const char* p = where; *p != '\0' && k + 1 < sizeof context; ++p) context[k++] = *p;
    context[k++] = '\n';
    write_all(STDERR_FILENO, context, k);
  }
  fatal::run_stop_hook();
  ::_exit(exit_fp_trap);
}

void install_trap_handler() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = on_sigfpe;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  if (::sigaction(SIGFPE, &sa, nullptr) != 0) throw std::runtime_error("cannot install the SIGFPE handler");
}

void arm_traps_on_this_thread() {
  std::feclearexcept(FE_ALL_EXCEPT);
  ::feenableexcept(kTrapped);
}

void arm_traps() {
  install_trap_handler();
  arm_traps_on_this_thread();
}

}  // namespace csamt

#include "runtime/trap_recovery.hpp"

#include <fenv.h>
#include <ucontext.h>

#include "runtime/traps.hpp"

namespace csamt {
namespace {

// Per thread; the initial-exec TLS of a program's own code is safe to touch
// from a signal handler.
thread_local bool recovering = false;
thread_local RecordedTrap recorded{};

#if defined(__x86_64__)
constexpr bool supported = true;
#else
constexpr bool supported = false;
#endif

bool mask_traps(void* context) noexcept {
#if defined(__x86_64__)
  auto* uc = static_cast<ucontext_t*>(context);
  if (uc == nullptr || uc->uc_mcontext.fpregs == nullptr) return false;
  uc->uc_mcontext.fpregs->mxcsr |= 0x1f80u;         // mask all six SSE exceptions
  uc->uc_mcontext.fpregs->cwd |= 0x3fu;             // and all six x87 ones
  uc->uc_mcontext.fpregs->swd &= static_cast<unsigned short>(~0x80ffu);  // no x87 exception pending
  return true;
#else
  (void)context;
  return false;
#endif
}

}  // namespace

void set_trap_recovery(bool on) noexcept { recovering = on && supported; }

bool trap_recovery_supported() noexcept { return supported; }

RecordedTrap take_recorded_trap() noexcept {
  const RecordedTrap r = recorded;
  recorded = RecordedTrap{};
  if (recovering) arm_traps_on_this_thread();
  return r;
}

bool recover_from_trap(int code, unsigned long long pc, void* context) noexcept {
  if (!recovering) return false;
  if (!mask_traps(context)) return false;
  if (recorded.code == 0) recorded = RecordedTrap{code, pc};
  return true;
}

}  // namespace csamt

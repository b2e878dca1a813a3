/*
 * Ends the process early without losing buffered output. Both stops flush, run the hook and leave
 * through _Exit; stop_code first offers the stop to the diversion and also reports the text its
 * thread gave to set_where. That text is per thread, the stream list is shared, and the hook and
 * diversion are atomics.
 */
#include "runtime/fatal.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <vector>

namespace csamt::fatal {
namespace {

std::mutex& streams_mutex() {
  // Built on first use, so registration works even during static initialization.
  static std::mutex m;
  return m;
}

std::vector<std::ostream*>& streams() {
  static std::vector<std::ostream*> v;
  return v;
}

thread_local char where_text[256] = {0};

std::atomic<StopDiversion> diversion{nullptr};

void write_where() noexcept {
  if (where_text[0] != '\0') {
    std::fprintf(stderr, "while evaluating %s\n", where_text);
  }
}

}  // namespace

void register_stream(std::ostream& os) {
  std::lock_guard<std::mutex> lock(streams_mutex());
  streams().push_back(&os);
}

void unregister_stream(std::ostream& os) {
  std::lock_guard<std::mutex> lock(streams_mutex());
  auto& v = streams();
  v.erase(std::remove(v.begin(), v.end(), &os), v.end());
}

void flush_all() noexcept {
  try {
    std::cout.flush();
    std::cerr.flush();
    // No lock: a stop may come from a signal handler on a thread that holds it.
    for (std::ostream* os : streams()) os->flush();
  } catch (...) {
  }
  // A null argument flushes all open C output streams, which the C++ flushes do not promise to
  // cover.
  std::fflush(nullptr);
}

void set_where(const char* text) noexcept {
  if (text == nullptr) {
    where_text[0] = '\0';
    return;
  }
  std::strncpy(where_text, text, sizeof where_text - 1);
  // strncpy writes no terminator when the text has 255 or more characters.
  where_text[sizeof where_text - 1] = '\0';
}

const char* where() noexcept { return where_text; }

namespace {
std::atomic<void (*)() noexcept> stop_hook{nullptr};
}  // namespace

void at_stop(void (*hook)() noexcept) noexcept { stop_hook.store(hook); }

void run_stop_hook() noexcept {
  if (auto* hook = stop_hook.load()) hook();
}

void stop(int status) noexcept {
  flush_all();
  run_stop_hook();
  // _Exit runs no destructors or atexit handlers, so whatever must reach the files has to be
  // flushed before it.
  std::_Exit(status);
}

void divert_stops(StopDiversion d) noexcept { diversion.store(d); }

StopDiversion stop_diversion() noexcept { return diversion.load(); }

void stop_code(int code, int status) noexcept {
  if (StopDiversion d = diversion.load()) {
    char text[sizeof where_text + 64];
    if (where_text[0] != '\0') {
      std::snprintf(text, sizeof text, "STOP %d\nwhile evaluating %s\n", code, where_text);
    } else {
      std::snprintf(text, sizeof text, "STOP %d\n", code);
    }
    d(status, "", text);
  }
  // One report only when several threads stop at once: the others wait for
  // the end of the process.
  static std::atomic<bool> stopping{false};
  // exchange returns the previous value, so one thread sees false and goes on. pause returns after
  // a handled signal, hence the loop around it.
  if (stopping.exchange(true)) {
    for (;;) ::pause();
  }
  flush_all();
  std::fprintf(stderr, "STOP %d\n", code);
  write_where();
  std::fflush(stderr);
  run_stop_hook();
  std::_Exit(status);
}

}  // namespace csamt::fatal

// Linked into the program of the check build only (YARV_UNWIND_CHECK). With YARV_REFUSE_ALLOCATION=N in the
// environment, the Nth request for memory of the run throws std::bad_alloc; every routine that the exception
// then leaves before the orderly stop is appended, by its trace name, to the file YARV_UNWIND_FILE, and at its
// end the run appends "#allocations" and the number of requests it made. The calls that made the refused
// request come first, after "#at"; a guard that reports the lack of memory as its routine's own is noted as
// "#caught" and the routine's trace name.
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>

#include "frame/unwind_check.h"

namespace {

std::atomic<long long> requests{0};
std::atomic<bool> stopping{false};

long long refused_request() {
  static const long long refused = [] {
    const char* value = std::getenv("YARV_REFUSE_ALLOCATION");
    return value == nullptr ? 0LL : std::atoll(value);
  }();
  return refused;
}

int open_notes() {
  const char* path = std::getenv("YARV_UNWIND_FILE");
  return path == nullptr ? -1 : ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
}

// Written with write(2) on a buffer of the stack: the note must not ask for memory itself.
void append_note(std::string_view text) {
  const int file = open_notes();
  if (file < 0) return;
  char line[256];
  const std::size_t length = std::min(text.size(), sizeof line - 1);
  text.copy(line, length);
  line[length] = '\n';
  [[maybe_unused]] const auto written = ::write(file, line, length + 1);
  ::close(file);
}

// The calls that made the refused request, as "#at" and one line for each (the program is linked with
// -rdynamic, so that they have names). The first backtrace loads what it needs, so that is done at the start.
void note_refusal() {
  void* calls[64];
  const int depth = ::backtrace(calls, 64);
  append_note("#at");
  const int file = open_notes();
  if (file < 0) return;
  ::backtrace_symbols_fd(calls, depth, file);
  ::close(file);
}

struct LoadBacktrace {
  LoadBacktrace() {
    void* call[1];
    ::backtrace(call, 1);
  }
} load_backtrace;

struct CountAtExit {
  ~CountAtExit() {
    char text[64];
    std::snprintf(text, sizeof text, "#allocations %lld", requests.load());
    append_note(text);
  }
} count_at_exit;

}  // namespace

namespace yarv {

void note_unwound_routine(std::string_view trace_name) {
  if (!stopping) append_note(trace_name);
}

void note_caught_refusal(std::string_view trace_name) {
  char line[64] = "#caught ";
  const std::size_t length = std::min<std::size_t>(trace_name.size(), sizeof line - 9);
  trace_name.copy(line + 8, length);
  append_note(std::string_view(line, 8 + length));
}

void note_orderly_stop() { stopping = true; }

}  // namespace yarv

void* operator new(std::size_t size) {
  const long long request = ++requests;
  if (request == refused_request()) {
    note_refusal();
    throw std::bad_alloc();
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

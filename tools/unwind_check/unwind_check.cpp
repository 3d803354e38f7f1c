// Linked into the program of the check build only (YARV_UNWIND_CHECK). With YARV_REFUSE_ALLOCATION=N in the
// environment, the Nth request for memory of the run throws std::bad_alloc; every routine that the exception
// then leaves before the orderly stop is appended, by its trace name, to the file YARV_UNWIND_FILE, and at
// its end the run appends "#allocations" and the number of requests it made. The calls that made the refused
// request come first, after "#at"; a guard that reports the lack of memory as its routine's own is noted as
// "#caught" and the routine's trace name. With YARV_ALLOCATION_SITES=FILE and nothing refused, the run writes
// to FILE the number of each request made from calls that no earlier request was made from, one a line: the
// first request of each place of the program that asks for memory, by the whole chain of its calls.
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

// The chains of calls already seen, by a hash of their return addresses: an open-addressing table of fixed
// size, so that keeping it asks for no memory. When it is full, later chains are taken as seen.
constexpr std::size_t kSiteSlots = std::size_t{1} << 20;
unsigned long long seen_sites[kSiteSlots];
std::size_t sites_kept = 0;

int open_sites() {
  static const int file = [] {
    const char* path = std::getenv("YARV_ALLOCATION_SITES");
    // Appended to, a line a write: the servants that a run starts write theirs to the same file.
    return path == nullptr ? -1 : ::open(path, O_WRONLY | O_CREAT | O_APPEND, 0644);
  }();
  return file;
}

bool first_from_its_calls() {
  void* calls[64];
  const int depth = ::backtrace(calls, 64);
  unsigned long long hash = 1469598103934665603ULL;
  for (int i = 0; i < depth; ++i) {
    hash ^= reinterpret_cast<unsigned long long>(calls[i]);
    hash *= 1099511628211ULL;
  }
  if (hash == 0) hash = 1;
  if (sites_kept * 2 > kSiteSlots) return false;
  for (std::size_t slot = hash & (kSiteSlots - 1);; slot = (slot + 1) & (kSiteSlots - 1)) {
    if (seen_sites[slot] == hash) return false;
    if (seen_sites[slot] == 0) {
      seen_sites[slot] = hash;
      ++sites_kept;
      return true;
    }
  }
}

void note_site(long long request) {
  char line[32];
  const int length = std::snprintf(line, sizeof line, "%lld\n", request);
  [[maybe_unused]] const auto written = ::write(open_sites(), line, static_cast<std::size_t>(length));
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
  // Threads of the program may ask at once: the sites are kept only for a run of one thread (the sweep's).
  static thread_local bool within = false;
  if (open_sites() >= 0 && !within) {
    within = true;
    if (first_from_its_calls()) note_site(request);
    within = false;
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

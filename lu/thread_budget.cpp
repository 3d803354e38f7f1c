// The thread budget of the LU: the processors and the CPU quota that the process has, its memory limits, and
// the BLAS buffers mapped before any member needs one.
#include "lu/thread_budget.h"

#include <omp.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/frame.h"
#include "lu/lu.h"
#include "lu/store.h"
#include "lu/team.h"

// OpenBLAS's own allocator of work buffers, which its level-2 and level-3 routines call; exported by the
// library, though its header leaves it out.
extern "C" void* blas_memory_alloc(int procpos);
extern "C" void blas_memory_free(void* buffer);

namespace yarv::lu {

namespace {

using Bytes = std::int64_t;
constexpr Bytes mib = Bytes{1} << 20;
constexpr Bytes unlimited = std::numeric_limits<Bytes>::max();

// The first buffer is assumed to be OpenBLAS's usual size; once one is mapped, its measured size counts.
constexpr Bytes assumed_blas_buffer = 128 * mib;
// A thread's allocator arena (reserved address space) and the pages of a BLAS buffer that a part of a product
// touches: what a thread costs beyond its stack and its buffer.
constexpr Bytes thread_arena = 64 * mib;
constexpr Bytes touched_blas_buffer = 8 * mib;
// Room kept for what the run allocates beside the LU while the team exists.
constexpr Bytes slack = 32 * mib;
constexpr Bytes caller_slack = 8 * mib;

std::optional<std::string> file_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::optional<Bytes> number_in(const std::filesystem::path& path) {
  const std::optional<std::string> text = file_text(path);
  if (!text) return std::nullopt;
  std::istringstream in(*text);
  long long value = 0;
  if (!(in >> value)) return std::nullopt;  // "max"
  return value;
}

// The folders of the control group that this process is in, for the controller named (empty: the unified
// hierarchy), from its own up to the hierarchy's top: a limit anywhere on the way holds.
std::vector<std::filesystem::path> control_group_folders(std::string_view controller) {
  std::vector<std::filesystem::path> folders;
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  while (std::getline(groups, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    std::filesystem::path top = "/sys/fs/cgroup";
    if (controller.empty()) {
      if (!controllers.empty()) continue;
      if (!std::filesystem::exists(top / "cgroup.controllers")) top /= "unified";
    } else {
      std::istringstream list(controllers);
      bool found = false;
      for (std::string name; std::getline(list, name, ',');) found = found || name == controller;
      if (!found) continue;
      top /= controllers;
    }
    std::filesystem::path folder = top / std::filesystem::path(line.substr(second + 1)).relative_path();
    // Inside a namespace of its own the group's path need not be seen: the top then holds for it.
    std::error_code unused;
    if (!std::filesystem::is_directory(folder, unused)) folder = top;
    for (;; folder = folder.parent_path()) {
      folders.push_back(folder);
      if (folder == top || !folder.has_relative_path()) break;
    }
    break;
  }
  return folders;
}

// The processors that the CPU quota of the control group grants (cpu.max, or cpu.cfs_quota_us of the first
// form of control groups); 0 for none.
double cpu_quota() {
  double least = 0;
  const auto take = [&](double quota, double period) {
    if (quota > 0 && period > 0 && (least == 0 || quota / period < least)) least = quota / period;
  };
  for (const std::filesystem::path& folder : control_group_folders("")) {
    const std::optional<std::string> text = file_text(folder / "cpu.max");
    if (!text) continue;
    std::istringstream in(*text);
    std::string quota;
    double period = 0;
    if (in >> quota >> period && quota != "max") take(std::atof(quota.c_str()), period);
  }
  for (const std::filesystem::path& folder : control_group_folders("cpu")) {
    const std::optional<Bytes> quota = number_in(folder / "cpu.cfs_quota_us");
    const std::optional<Bytes> period = number_in(folder / "cpu.cfs_period_us");
    if (quota && period) take(static_cast<double>(*quota), static_cast<double>(*period));
  }
  return least;
}

// What the memory limit of the control group leaves unused, over the whole group (memory.max less
// memory.current, or the first form's limit_in_bytes less usage_in_bytes).
Bytes control_group_room() {
  Bytes room = unlimited;
  const auto take = [&](std::optional<Bytes> limit, std::optional<Bytes> used) {
    if (limit && used && *limit < unlimited / 2) room = std::min(room, std::max<Bytes>(0, *limit - *used));
  };
  for (const std::filesystem::path& folder : control_group_folders(""))
    take(number_in(folder / "memory.max"), number_in(folder / "memory.current"));
  for (const std::filesystem::path& folder : control_group_folders("memory"))
    take(number_in(folder / "memory.limit_in_bytes"), number_in(folder / "memory.usage_in_bytes"));
  return room;
}

Bytes thread_stack() {
  pthread_attr_t attributes;
  std::size_t stack = 8 * mib, guard = 4096;
  if (pthread_getattr_default_np(&attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_getguardsize(&attributes, &guard);
    pthread_attr_destroy(&attributes);
  }
  return static_cast<Bytes>(stack + guard);
}

// A limit that refused, or would refuse, an amount of memory.
struct Refusal {
  std::string limit;       // "the address-space limit (ulimit -v) of 1954 MiB"
  std::string short_name;  // without its value, for the status
  Bytes amount = 0;
};

// Whether the system grants a private mapping of need bytes now; what refused it, when it does not. The
// mapping counts against the address-space and the data limits, as a buffer does, and is given back at once.
bool room_for(Bytes need, Refusal& refusal) {
  void* probe = mmap(nullptr, static_cast<std::size_t>(need), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe != MAP_FAILED) {
    munmap(probe, static_cast<std::size_t>(need));
    return true;
  }
  const int error_number = errno;
  refusal.amount = need;
  refusal.limit = memory_limit_refusing(need);
  if (refusal.limit.empty()) refusal.limit = concat("the system (", std::strerror(error_number), ")");
  refusal.short_name = refusal.limit.substr(0, refusal.limit.find(" of "));
  if (refusal.short_name.starts_with("the ")) refusal.short_name.erase(0, 4);
  return false;
}

// The room kept beside the team for the LU's store to grow: a fifth of its bytes now. The team is first asked
// for by the factorise that follows the first analyse, when the store already holds that analyse's factors
// and the headroom that its growths gave them; a later growth asks for half as much again first, but takes
// what room is left, down to the least it needs (zgsvramnz). Room for the store to grow as large again left
// a run under an address-space limit near the machine's memory (a store of 12 GB in 23 GB) one thread.
Bytes store_room() {
  return static_cast<Bytes>(store_values().size_bytes() + store_rows().size_bytes() + store_columns().size_bytes()) /
         5;
}

void report(const std::string& line) {
  Status own;
  qvto(line, own);
}

class Budget {
 public:
  static Budget& instance() {
    static Budget budget;
    return budget;
  }

  // The OpenMP setting is read each time: a run never changes it, a test or a benchmark does between calls.
  int size() const { return std::clamp(std::min(omp_get_max_threads(), omp_get_thread_limit()), 1, cap_); }

  int members(int wanted, Bytes work) {
    wanted = std::clamp(wanted, 1, size());
    if (wanted <= ready_) return wanted;
    // The buffers that OpenBLAS has are held while it is asked for more, so that each ask maps a new one.
    std::vector<void*> held;
    for (int member = 0; member < ready_; ++member) held.push_back(blas_memory_alloc(0));
    int made = ready_;
    std::string refused;
    bool refused_thread = false;
    while (made < wanted) {
      const Bytes thread = made > 0 ? thread_stack() + thread_arena : 0;
      // The caller's buffer is what the run needs to go on; a further thread leaves room beside it for the
      // work vectors and for the store to grow.
      const Bytes keep = made > 0 ? store_room() + static_cast<Bytes>(made + 1) * work + slack : caller_slack;
      if (!room_for(buffer_ + thread + keep, refusal_)) {
        refused = concat(refusal_.limit, " leaves no room for ", made > 0 ? "another thread's " : "the ",
                         made > 0 ? in_mib(buffer_ + thread + work) : concat(in_mib(buffer_), " BLAS buffer"));
        break;
      }
      const Bytes resident = store_room() + static_cast<Bytes>(made + 1) * (work + touched_blas_buffer);
      if (made > 0 && control_group_room() < resident) {
        refused = concat("the memory limit of its control group leaves about ", in_mib(control_group_room()),
                         " unused");
        break;
      }
      const Bytes before = address_space_in_use();
      held.push_back(blas_memory_alloc(0));
      buffer_ = std::max(buffer_, address_space_in_use() - before);
      if (made > 0 && !Team::add_member()) {
        refused = "the system refuses another thread";
        refused_thread = true;
        break;
      }
      ++made;
    }
    for (void* buffer : held) blas_memory_free(buffer);
    ready_ = made;
    if (made < wanted) {
      // A thread that the system refuses stops the budget for the rest of the run. Memory that the limits
      // refuse now may be there at the next factorise, once the analyse's work arrays are given back: the
      // budget asks again then, and says so again only for another number of threads.
      if (refused_thread) cap_ = std::max(made, 1);
      if (made > 0 && made != reported_) {
        reported_ = made;
        report(concat(" (The LU uses ", std::to_string(made), made == 1 ? " thread" : " threads", ", not ",
                      std::to_string(wanted), ": ", refused, ".)"));
      }
    }
    return made;
  }

  const Refusal& refusal() const { return refusal_; }

 private:
  Budget() {
    const int openmp = std::max(1, std::min(omp_get_max_threads(), omp_get_thread_limit()));
    cpu_set_t set;
    const int processors = sched_getaffinity(0, sizeof set, &set) == 0
                               ? std::max(1, CPU_COUNT(&set))
                               : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const double quota = cpu_quota();
    const int granted = quota > 0 ? std::max(1, static_cast<int>(std::ceil(quota - 1e-9))) : processors;
    cap_ = std::min(processors, granted);
    if (cap_ >= openmp) return;
    std::string why;
    if (granted < processors) {
      std::ostringstream processors_granted;
      processors_granted << quota;
      why = concat("the CPU quota of its control group is ", processors_granted.str(), " processors");
    } else {
      why = concat("the process may run on ", std::to_string(processors), " processors");
    }
    report(concat(" (The LU uses at most ", std::to_string(cap_), cap_ == 1 ? " thread" : " threads",
                  ", not the ", std::to_string(openmp), " of OpenMP: ", why, ".)"));
  }

  int cap_ = 1;       // the processors, the quota and, once met, a refusal of the system to make a thread
  int ready_ = 0;     // members with their buffer and their thread
  int reported_ = 0;  // the number of threads that the last line on a smaller team gave
  Bytes buffer_ = assumed_blas_buffer;
  Refusal refusal_;
};

}  // namespace

int team_size() { return Budget::instance().size(); }

int team_members(int wanted, std::int64_t work_bytes) { return Budget::instance().members(wanted, work_bytes); }

bool blas_ready(const Routine& routine) {
  if (team_members(1, 0) > 0) return true;
  const Refusal& refusal = Budget::instance().refusal();
  routine.say(R"(\n \%\% The run cannot go on: %t refused the %t that BLAS needs for its work.)", refusal.limit,
              in_mib(refusal.amount));
  std::string limit = refusal.short_name;
  if (!limit.empty()) limit[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(limit[0])));
  if (!routine.failed()) routine.fail({"E-", limit, " refused ", in_mib(refusal.amount)});
  return false;
}

}  // namespace yarv::lu

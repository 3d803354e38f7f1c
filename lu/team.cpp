// The team of threads of the dense kernels: kept between runs, asleep while they wait.
#include "lu/team.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "frame/frame.h"

namespace yarv::lu {

namespace {

// Waits until value is no longer old: a few loads first (the usual wait at a barrier is short), then the
// atomic's own wait, which sleeps in the kernel.
template <class T>
void wait_while(const std::atomic<T>& value, T old) {
  for (int look = 0; look < 200; ++look) {
    if (value.load(std::memory_order_acquire) != old) return;
  }
  while (value.load(std::memory_order_acquire) == old) value.wait(old, std::memory_order_acquire);
}

}  // namespace

// The threads, members 1 .. size - 1 of each run. They live as long as the process and are never joined: a
// process that ends waits for none of them.
class TeamPool {
 public:
  static TeamPool& instance() {
    static TeamPool& pool = *new TeamPool;
    return pool;
  }

  // One more worker; false when the system refuses the thread (its stack, say).
  bool add_worker() {
    const std::lock_guard lock(one_run_);
    return add_worker_unlocked();
  }

  void run(int size, const std::function<void(Team::Member&)>& work) {
    const std::lock_guard lock(one_run_);
    while (static_cast<int>(workers_.size()) < size - 1 && add_worker_unlocked()) {
    }
    // The threads that could not be made leave their share to the others.
    size = std::min(size, static_cast<int>(workers_.size()) + 1);
    Team team(size);
    if (size == 1) return team.enter(0, work);
    team_ = &team;
    work_ = &work;
    running_.store(size - 1, std::memory_order_relaxed);
    const std::uint64_t next = ((job_.load(std::memory_order_relaxed) >> 16) + 1) << 16;
    job_.store(next | static_cast<std::uint64_t>(size), std::memory_order_release);
    job_.notify_all();
    std::exception_ptr failure;
    try {
      team.enter(0, work);
    } catch (...) {
      failure = std::current_exception();
    }
    // The team lives on this stack: the members are waited for even when the leader's work failed.
    for (int left = running_.load(std::memory_order_acquire); left != 0;
         left = running_.load(std::memory_order_acquire)) {
      wait_while(running_, left);
    }
    if (failure) std::rethrow_exception(failure);
  }

 private:
  // A worker never takes a stop signal: it goes to the main thread, where it interrupts what waits.
  bool add_worker_unlocked() {
    const int index = static_cast<int>(workers_.size()) + 1;
    sigset_t stops, before;
    sigemptyset(&stops);
    add_stop_signals(stops);
    pthread_sigmask(SIG_BLOCK, &stops, &before);
    bool made = true;
    {
      // The main thread takes the stop signals again however this ends, also when the list of threads
      // cannot grow for want of memory.
      const struct MaskRestored {
        const sigset_t& mask;
        ~MaskRestored() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
      } restored{before};
      try {
        workers_.emplace_back([this, index] { serve(index); });
        workers_.back().detach();
      } catch (const std::system_error&) {
        made = false;
      }
    }
    // Mends a hang: the worker's first allocation reserves its arena (64 MiB of address space, 128 for a
    // moment) whenever the thread first runs, which on a loaded machine was after the budget had found room
    // for the next BLAS buffer and before that buffer was mapped; OpenBLAS, refused, asked again for ever.
    // The thread is counted as made only once its arena is there.
    if (made) {
      for (int ready = started_.load(std::memory_order_acquire); ready < index;
           ready = started_.load(std::memory_order_acquire)) {
        wait_while(started_, ready);
      }
    }
    return made;
  }

  // A worker reads the run's number and size together: a run cannot end before each of its members has
  // returned, so that team_ and work_ stay those of the run that a member saw; a worker outside the run reads
  // nothing else. Its first allocation, made here before add_worker returns, gives it its own arena of the
  // allocator now, while the memory budget of its thread is counted, rather than during a run.
  void serve(int index) {
    void* volatile first = std::malloc(1);
    std::free(first);
    started_.fetch_add(1, std::memory_order_acq_rel);
    started_.notify_all();
    std::uint64_t seen = 0;
    for (;;) {
      wait_while(job_, seen);
      seen = job_.load(std::memory_order_acquire);
      if (index < static_cast<int>(seen & 0xffff)) {
        team_->enter(index, *work_);
        if (running_.fetch_sub(1, std::memory_order_acq_rel) == 1) running_.notify_all();
      }
    }
  }

  std::mutex one_run_;
  std::vector<std::thread> workers_;
  std::atomic<std::uint64_t> job_{0};  // the number of the run (from bit 16) and its size: a change wakes the workers
  std::atomic<int> running_{0};        // the workers of this run that have not returned
  std::atomic<int> started_{0};        // the workers that have made their first allocation
  Team* team_ = nullptr;
  const std::function<void(Team::Member&)>* work_ = nullptr;
};

bool Team::add_member() { return TeamPool::instance().add_worker(); }

void Team::run(int size, const std::function<void(Member&)>& work) {
  if (size <= 1) {
    Team team(1);
    team.enter(0, work);
    return;
  }
  TeamPool::instance().run(size, work);
}

void Team::Member::barrier() {
  Team& team = team_;
  if (team.size_ == 1) return;
  const unsigned generation = team.generation_.load(std::memory_order_acquire);
  if (team.arrived_.fetch_add(1, std::memory_order_acq_rel) == team.size_ - 1) {
    team.arrived_.store(0, std::memory_order_relaxed);
    team.generation_.fetch_add(1, std::memory_order_release);
    team.generation_.notify_all();
    return;
  }
  wait_while(team.generation_, generation);
}

void Team::Member::share(std::int64_t count, const std::function<void(std::int64_t piece)>& piece) {
  // Tickets only grow: this share's pieces are base_ .. base_ + count - 1, and each member draws exactly one
  // ticket past them before it stops, so the next share starts at base_ + count + size.
  for (;;) {
    const std::int64_t ticket = team_.tickets_.fetch_add(1, std::memory_order_relaxed) - base_;
    if (ticket >= count) break;
    piece(ticket);
  }
  base_ += count + team_.size_;
}

}  // namespace yarv::lu

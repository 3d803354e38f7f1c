// Internal to lu/: a team of threads that share the work of one routine, waiting passively.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace yarv::lu {

// The threads are kept from one run to the next and sleep in between. A member that waits for the others (a
// barrier, the end of a run) spins only briefly and then sleeps in the kernel: on a shared machine the other
// members are often not running, and a spinning thread takes the core that they need.
class Team {
 public:
  class Member {
   public:
    int index() const { return index_; }
    bool leader() const { return index_ == 0; }
    // Returns when every member has arrived; what one member wrote before it is then seen by all.
    void barrier();
    // Pieces 0 .. count - 1, each to the first member that asks for it: every member calls share with the same
    // count, and a barrier follows before the next share. Which member does a piece changes no result.
    void share(std::int64_t count, const std::function<void(std::int64_t piece)>& piece);

   private:
    friend class Team;
    Member(Team& team, int index) : team_(team), index_(index) {}
    Team& team_;
    int index_;
    std::int64_t base_ = 0;  // tickets of the shares before this one
  };

  // Runs work on `size` threads (the caller is member 0), or on fewer when the system refuses a thread, and
  // returns when every member has returned. One run at a time: work must not start another.
  static void run(int size, const std::function<void(Member&)>& work);

  // Makes one more thread now; false when the system refuses it.
  static bool add_member();

 private:
  friend class TeamPool;
  explicit Team(int size) : size_(size) {}
  void enter(int index, const std::function<void(Member&)>& work) {
    Member member(*this, index);
    work(member);
  }
  const int size_;
  std::atomic<int> arrived_{0};
  std::atomic<unsigned> generation_{0};
  std::atomic<std::int64_t> tickets_{0};
};

}  // namespace yarv::lu

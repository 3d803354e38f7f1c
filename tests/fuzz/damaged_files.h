// What the fuzz targets share. Random bytes would hardly ever get past the record lengths, so an input is two
// bytes that choose a sound file and how it is treated, followed by edits of its records.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "tests/files/real_array_fixture.h"

namespace yarv::test::fuzz {

using namespace real_arrays;

// A broken expectation is a finding like any crash.
inline void require(bool holds, const char* expectation) {
  if (holds) return;
  std::fprintf(stderr, "Expected that %s.\n", expectation);
  std::abort();
}

// An internal error is the program's fault: damage must be refused as the input's (exit code 1), so each input
// ends with this check.
inline void require_no_internal_error() {
  require(!qvbas1::qvinternalerroroccurred, "damage is the input's fault, never an internal error");
}

// Returns the process to its start, with the terminal output thrown away.
inline void start_afresh() {
  // To see what a finding said, run the target on it with YARV_FUZZ_SHOW set.
  static std::FILE* const nowhere = std::getenv("YARV_FUZZ_SHOW") ? stderr : std::fopen("/dev/null", "w");
  reset_all_state();
  terminal::output = nowhere;
  qvsefo(false);
  qvsclf(false, false);
}

// A file in memory: it costs no disk time, and nothing stays behind even after a crash.
class MemoryFile {
 public:
  explicit MemoryFile(std::string_view bytes = "") {
    require(pwrite(descriptor_, bytes.data(), bytes.size(), 0) == std::ssize(bytes), "a memory file can be made");
  }
  ~MemoryFile() { close(descriptor_); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;

  std::string name() const { return "/proc/self/fd/" + std::to_string(descriptor_); }

  // Runs action(unit, status) with the file open, "old" or "wro"; true when all went well.
  template <class Action>
  bool use(std::string_view status_word, std::string_view type, const Action& action) const {
    Status status;
    const int unit = new_unit("FUZZ", status);
    const bool opened = opflpn(unit, name(), status_word, type, status);
    if (opened) action(unit, status);
    Status closing;
    if (opened) clseq(unit, "keep", closing);
    free_unit(unit, closing);
    return opened && !status.failed();
  }

 private:
  int descriptor_ = memfd_create("fuzz", 0);
};

// The records that write(unit, status) makes.
template <class Write>
Records written_by(const Write& write) {
  const MemoryFile file;
  require(file.use("wro", "header", write), "a sound file can be written");
  return split_into_records(read_file(file.name()));
}

// True when the header could be copied.
inline bool copy_header(const MemoryFile& source, std::string_view header, const MemoryFile& target) {
  qvbas1::writehav2char = 'y';
  return target.use("wro", "header", [&](int to, Status& status) {
    if (!source.use("old", "header", [&](int from, Status& own) { qvtrhd(from, header, to, own); })) {
      status = "E-Not copied";
    }
  });
}

// Seven bytes: a record, a place in it, what happens there, and a value.
class Edit {
 public:
  static constexpr std::size_t length = 7;

  explicit Edit(std::string_view bytes) : bytes_(bytes) {}

  void apply(Records& records) const {
    if (records.empty()) return;
    const auto chosen = records.begin() + static_cast<std::ptrdiff_t>(byte(0) % records.size());
    std::string& other = records[byte(1) % records.size()];
    switch (byte(2) % 16) {
      case 0: chosen->resize(byte(1) % (chosen->size() + 9)); break;
      case 1: records.insert(chosen, std::string(*chosen)); break;
      case 2: records.erase(chosen); break;
      case 3: records.erase(chosen, records.end()); break;
      case 4: std::swap(*chosen, other); break;
      case 5: chosen->replace(byte(1) % (chosen->size() + 1), 1, bytes_.substr(3, 1)); break;
      case 6: chosen->replace(byte(1) % (chosen->size() + 1), 2, bytes_.substr(3, 2)); break;
      case 7: *chosen = with_counter_of(*chosen, other); break;
      default: change_word(records, *chosen);
    }
  }

  // For the bytes of a whole file, its record lengths included.
  void apply(std::string& file) const {
    const std::size_t place = (byte(0) + 256 * byte(1)) % (file.size() + 1);
    switch (byte(2) % 4) {
      case 0: file.resize(place); break;
      case 1: file.replace(place, 4, notable_word()); break;
      default: file.replace(place, 1, bytes_.substr(3, 1));
    }
  }

  // For a text file: characters taken out, a token put in, a character replaced, or the rest cut off.
  void apply_to_text(std::string& text) const {
    static constexpr std::array<std::string_view, 16> tokens{
        ";", "=", " ", "\n", "!", "\"", "<p1>", "-", "0", "9e39", "nan", ",", "*", "\t", "yes", "(all,c,COM)"};
    const std::size_t place = (byte(0) + 256 * byte(1)) % (text.size() + 1);
    switch (byte(2) % 4) {
      case 0: text.erase(place, byte(3) % 8 + 1); break;
      case 1: text.insert(place, tokens[byte(3) % tokens.size()]); break;
      case 2: text.replace(place, 1, bytes_.substr(3, 1)); break;
      default: text.resize(place);
    }
  }

 private:
  std::size_t byte(std::size_t index) const { return static_cast<unsigned char>(bytes_[index]); }

  std::string notable_word() const {
    constexpr std::array values{INT_MIN, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 41, 1025, 65536, INT_MAX};
    return words({values[byte(3) % values.size()]});
  }

  // The second record under the tag and counter of the first, so that the count-down stays intact.
  static std::string with_counter_of(const std::string& first, std::string second) {
    return second.replace(0, 8, first.substr(0, 8));
  }

  // Changing a number wherever it stands keeps the records in agreement, so the later checks are reached too.
  static void replace_everywhere(Records& records, const std::string& old_word, const std::string& new_word) {
    for (std::string& record : records) {
      for (std::size_t at = 0; (at = record.find(old_word, at)) != std::string::npos; at += 4) {
        record.replace(at, 4, new_word);
      }
    }
  }

  // After a text the numbers of a record are aligned with its end.
  void change_word(Records& records, std::string& record) const {
    if (record.size() < 4) return;
    const std::size_t place = 4 * (byte(1) % (record.size() / 4)) + (byte(2) < 128 ? 0 : record.size() % 4);
    switch (byte(2) % 16) {
      case 8: record.replace(place, 4, bytes_.substr(3)); break;
      case 9: ++record[place]; break;
      case 10: --record[place]; break;
      case 11: replace_everywhere(records, record.substr(place, 4), notable_word()); break;
      default: record.replace(place, 4, notable_word());
    }
  }

  std::string_view bytes_;
};

struct Input {
  std::size_t sample = 0;
  std::size_t treatment = 0;
  std::vector<Edit> edits;

  Input(const std::uint8_t* data, std::size_t size)
      : sample(size > 0 ? data[0] : 0), treatment(size > 1 ? data[1] : 0) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 2; at + Edit::length <= size; at += Edit::length) {
      edits.emplace_back(bytes.substr(at, Edit::length));
    }
  }

  template <class Contents>
  Contents damaged(Contents contents) const {
    for (const Edit& edit : edits) edit.apply(contents);
    return contents;
  }

  std::string damaged_text(std::string text) const {
    for (const Edit& edit : edits) edit.apply_to_text(text);
    return text;
  }
};

// Readers that accept one file must find the same values. Each gets room filled differently, so an element
// that none of them has set shows as well.
template <class T>
class Agreement {
 public:
  explicit Agreement(std::size_t count) : count_(count) {}

  // read(unit, values, status) is one reader; true when it accepted the file.
  template <class Read>
  bool add(const MemoryFile& file, const Read& read) {
    std::vector<T> values(count_, static_cast<T>(++readers_));
    if (!file.use("old", "header", [&](int unit, Status& status) { read(unit, std::span(values), status); })) {
      return false;
    }
    std::replace(values.begin(), values.end(), T{0}, T{0});  // a sparse copy loses the sign of a zero
    const std::string bytes(reinterpret_cast<const char*>(values.data()), sizeof(T) * count_);
    require(accepted_.value_or(bytes) == bytes, "all readers find the same values");
    accepted_ = bytes;
    return true;
  }

 private:
  std::size_t count_;
  int readers_ = 0;
  std::optional<std::string> accepted_;
};

}  // namespace yarv::test::fuzz

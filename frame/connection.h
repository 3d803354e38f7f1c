// The file connected to a unit: buffered bytes, text lines and record positioning.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace yarv {

// Operations return a status value: iostat::ok, iostat::end_of_file or an error (see status.h).
// They report nothing themselves.
class Connection {
 public:
  enum class Form { formatted, unformatted };
  enum class Access { read, read_write, create };  // create never takes over an existing name

  // Null, with the error number in status_value, when the name is not a regular file that can be opened.
  static std::unique_ptr<Connection> open(std::string_view name, Access access, Form form, int& status_value);

  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // The name by which the run knows the file, and the one under which it lies: a result file lies under a
  // temporary name until the end of the run (frame/result_files.h).
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  void show_as(std::string_view name) { name_ = name; }
  Form form() const { return form_; }
  bool writable() const { return writable_; }
  bool is_file(std::string_view name) const;  // by identity, not by spelling

  // Bytes. A read that the file cannot satisfy in full gives end_of_file and leaves the position alone.
  // A write does not shorten the file: sequential writers call truncate() first.
  int read(void* destination, std::size_t count);
  int write(const void* source, std::size_t count);
  std::int64_t position() const { return position_; }
  std::int64_t size() const { return size_; }
  void seek(std::int64_t position) { position_ = position; }
  int truncate();  // ends the file at the current position; costs nothing when it ends there already
  int flush();

  // Text lines. read_line drops the line end (LF or CR LF); write_line makes its line the file's last.
  int read_line(std::string& line);
  int write_line(std::string_view line);

  // Records: lines of a formatted file, or binary records between their two 4-byte lengths.
  int skip_record();
  int backspace();
  int rewind();

  // Flushes and closes; the file is removed when asked. The descriptor is given back whatever happens.
  int close(bool remove);

  // One attempt at the same: a flush or a removal that fails leaves the file open, so that the close can be
  // tried again. Once the descriptor has been given back it is gone, whatever the system reported (Linux
  // releases it even when close fails), and is_open() is false.
  int try_close(bool remove);
  bool is_open() const { return descriptor_ >= 0; }

  // Gives the open file a new name in the same file system, replacing nothing; it stays open and is known by
  // the new name. An error number, with the file left as it was, when it cannot.
  int move_to(std::string_view name);

  int record_length = 0;  // of a direct-access file; 0 for a sequential one
  // A free-form read of values (read_list) takes what it needs and skips the rest of its last line: the lines on
  // which it skipped values, and the position after the first of them (-1 while none), for the caller to tell.
  int lines_with_values_skipped = 0;
  std::int64_t first_values_skipped_end = -1;

  // What searches for a record by the text it starts with (psfils) found, so that a search over bytes that have
  // not changed since need not read them again: from position `from` on, the first record that starts with
  // `text` lies from `at` to `end`, or none does up to the file's end (`at` -1, `end` the largest position). A
  // write that changes a byte from `from` to before `end`, or a truncation before `end`, drops the finding.
  struct Finding {
    std::string text;
    std::int64_t from = 0, at = -1, end = 0;
  };
  std::vector<Finding> findings;

 private:
  Connection() = default;
  int load(std::string_view& bytes);
  void forget_findings(std::int64_t from, std::int64_t to);
  int read_length(std::int64_t at, std::int64_t& length);
  int backspace_line();
  int release();
  bool lies_at(const char* path) const;

  int descriptor_ = -1;
  std::string name_;
  std::string path_;
  Form form_ = Form::formatted;
  bool writable_ = false;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  std::vector<char> buffer_;  // the file's bytes from buffer_start_
  std::int64_t buffer_start_ = 0;
  bool dirty_ = false;
};

// The unit's connection; null when no file is connected.
Connection* connection(int unit);

// Connects a file to a unit of the pool (null disconnects it).
void connect(int unit, std::unique_ptr<Connection> file);

// The unit on which this run has the named file open; 0 when it has not.
int unit_of_file(std::string_view name);

// The name of the file on the unit; empty when none is connected.
std::string file_name_of(int unit);

// Line input and output by unit; an unconnected unit gives an error value.
int read_line(int unit, std::string& line);
int write_line(int unit, std::string_view line);

}  // namespace yarv

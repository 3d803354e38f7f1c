#include "frame/connection.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "frame/status.h"

namespace yarv {
namespace {

// Large enough that a long run of records (the LU store saved while it is enlarged, hundreds of megabytes) goes
// to and from the system in few, large calls.
constexpr std::size_t buffer_capacity = 1 << 20;
constexpr std::int64_t length_bytes = 4;

int write_all(int descriptor, const char* bytes, std::size_t count, std::int64_t at) {
  while (count > 0) {
    const ssize_t written = pwrite(descriptor, bytes, count, at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : ENOSPC;
    bytes += written;
    at += written;
    count -= static_cast<std::size_t>(written);
  }
  return iostat::ok;
}

int open_flags(Connection::Access access) {
  if (access == Connection::Access::read) return O_RDONLY;
  return access == Connection::Access::create ? O_RDWR | O_CREAT | O_EXCL : O_RDWR;
}

// When the run was started with a standard stream closed, a file must not take that stream's descriptor: it
// would receive the terminal output, or be read as the user's answers.
int above_standard_streams(int descriptor) {
  if (descriptor < 0 || descriptor > STDERR_FILENO) return descriptor;
  const int moved = fcntl(descriptor, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::close(descriptor);
  return moved;
}

}  // namespace

std::unique_ptr<Connection> Connection::open(std::string_view name, Access access, Form form,
                                             int& status_value) {
  std::unique_ptr<Connection> file(new Connection);
  file->path_ = file->name_ = trimmed(name);
  file->form_ = form;
  file->writable_ = access != Access::read;
  status_value = EINVAL;
  if (name.find('\0') != std::string_view::npos) return nullptr;

  // Without O_NONBLOCK, opening a named pipe would wait for its other end.
  file->descriptor_ =
      above_standard_streams(::open(file->path_.c_str(), open_flags(access) | O_CLOEXEC | O_NONBLOCK, 0666));
  struct stat facts {};
  if (file->descriptor_ < 0 || fstat(file->descriptor_, &facts) != 0) {
    status_value = errno;
    return nullptr;
  }
  if (!S_ISREG(facts.st_mode)) {
    status_value = S_ISDIR(facts.st_mode) ? EISDIR : EINVAL;
    return nullptr;
  }
  file->size_ = facts.st_size;
  status_value = iostat::ok;
  return file;
}

Connection::~Connection() {
  if (descriptor_ >= 0) close(false);
}

// The name is passed to the system from a copy on the stack, not on the heap: a close, made in clean-up as
// well, and the naming of the results at the end ask this, and must not fail for want of memory. A name too
// long for any path the system takes, or with a zero byte in it, names no file.
bool Connection::is_file(std::string_view name) const {
  name = trimmed(name);
  std::array<char, PATH_MAX> path{};
  if (name.size() >= path.size() || name.find('\0') != std::string_view::npos) return false;
  std::ranges::copy(name, path.begin());
  return lies_at(path.data());
}

// The same for a name that needs no copy to be passed to the system (the connection's own path).
bool Connection::lies_at(const char* path) const {
  struct stat named {
  }, own{};
  return stat(path, &named) == 0 && fstat(descriptor_, &own) == 0 && named.st_dev == own.st_dev &&
         named.st_ino == own.st_ino;
}

// The buffered bytes from the current position on; at least one unless the result is a failure.
int Connection::load(std::string_view& bytes) {
  if (position_ < 0) return EINVAL;
  if (position_ >= size_) return iostat::end_of_file;
  if (position_ < buffer_start_ || position_ >= buffer_start_ + std::ssize(buffer_)) {
    if (const int result = flush(); result != iostat::ok) return result;
    buffer_start_ = position_ - position_ % static_cast<std::int64_t>(buffer_capacity);
    // No memory for the buffer is a failure of the read, as the caller reports any other: the buffer is left
    // empty, so that nothing is taken from it for the bytes at its new start.
    try {
      buffer_.resize(std::min(buffer_capacity, static_cast<std::size_t>(size_ - buffer_start_)));
    } catch (const std::bad_alloc&) {
      buffer_.clear();
      return iostat::allocation_failed;
    }
    const ssize_t count = pread(descriptor_, buffer_.data(), buffer_.size(), buffer_start_);
    buffer_.resize(static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    if (count < 0) return errno;
    if (position_ >= buffer_start_ + count) return iostat::end_of_file;
  }
  bytes = std::string_view(buffer_.data(), buffer_.size()).substr(position_ - buffer_start_);
  return iostat::ok;
}

int Connection::read(void* destination, std::size_t count) {
  if (count > 0 && static_cast<std::int64_t>(count) > size_ - position_) return iostat::end_of_file;
  for (char* out = static_cast<char*>(destination); count > 0;) {
    std::string_view bytes;
    if (const int result = load(bytes); result != iostat::ok) return result;
    const std::size_t copied = bytes.copy(out, count);
    out += copied;
    count -= copied;
    position_ += static_cast<std::int64_t>(copied);
  }
  return iostat::ok;
}

void Connection::forget_findings(std::int64_t from, std::int64_t to) {
  std::erase_if(findings, [&](const Finding& found) { return from < found.end && to > found.from; });
}

int Connection::write(const void* source, std::size_t count) {
  if (!writable_) return EBADF;
  forget_findings(position_, position_ + static_cast<std::int64_t>(count));
  const char* bytes = static_cast<const char*>(source);
  const bool extends_buffer = dirty_ && position_ == buffer_start_ + std::ssize(buffer_);
  if (!extends_buffer || buffer_.size() + count > buffer_capacity) {
    if (const int result = flush(); result != iostat::ok) return result;
    buffer_.clear();
    buffer_start_ = position_;
  }
  if (count > buffer_capacity) {
    if (const int result = write_all(descriptor_, bytes, count, position_); result != iostat::ok)
      return result;
  } else {
    // No memory for the buffer to grow in is a failure of the write, as the caller reports any other; the
    // bytes are then not added.
    try {
      buffer_.insert(buffer_.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
      return iostat::allocation_failed;
    }
    dirty_ = true;
  }
  position_ += static_cast<std::int64_t>(count);
  size_ = std::max(size_, position_);
  return iostat::ok;
}

int Connection::truncate() {
  if (!writable_) return EBADF;
  if (position_ == size_) return iostat::ok;
  if (const int result = flush(); result != iostat::ok) return result;
  if (ftruncate(descriptor_, position_) != 0) return errno;
  forget_findings(position_, std::numeric_limits<std::int64_t>::max());
  buffer_.clear();
  size_ = position_;
  return iostat::ok;
}

// After a failure the bytes stay in the buffer, so the close fails too and the loss cannot go unnoticed.
int Connection::flush() {
  const int result =
      dirty_ ? write_all(descriptor_, buffer_.data(), buffer_.size(), buffer_start_) : iostat::ok;
  dirty_ = result != iostat::ok;
  return result;
}

int Connection::read_line(std::string& line) {
  line.clear();
  if (form_ != Form::formatted) return iostat::wrong_form;
  if (position_ >= size_) return iostat::end_of_file;
  for (bool ended = false; !ended && position_ < size_;) {
    std::string_view bytes;
    if (const int result = load(bytes); result != iostat::ok) return result;
    const std::string_view text = bytes.substr(0, bytes.find('\n'));
    ended = text.size() < bytes.size();
    line += text;
    position_ += std::ssize(text) + (ended ? 1 : 0);
  }
  if (line.ends_with('\r')) line.pop_back();
  return iostat::ok;
}

int Connection::write_line(std::string_view line) {
  if (form_ != Form::formatted) return iostat::wrong_form;
  int result = truncate();
  if (result == iostat::ok) result = write(line.data(), line.size());
  return result == iostat::ok ? write("\n", 1) : result;
}

int Connection::read_length(std::int64_t at, std::int64_t& length) {
  const std::int64_t saved = position_;
  std::int32_t value = 0;
  position_ = at;
  const int result = at < 0 ? iostat::corrupt_record : read(&value, sizeof value);
  position_ = saved;
  length = value;
  return result == iostat::end_of_file || value < 0 ? iostat::corrupt_record : result;
}

int Connection::skip_record() {
  if (position_ >= size_) return iostat::end_of_file;
  // A line is passed over where it stands in the buffer, not copied out as a read of it would be: a line of
  // any length is skipped without memory that could be refused.
  if (form_ == Form::formatted) {
    for (bool ended = false; !ended && position_ < size_;) {
      std::string_view bytes;
      if (const int result = load(bytes); result != iostat::ok) return result;
      const std::size_t end = bytes.find('\n');
      ended = end != std::string_view::npos;
      position_ += static_cast<std::int64_t>(ended ? end + 1 : bytes.size());
    }
    return iostat::ok;
  }
  std::int64_t leading = 0, trailing = 0;
  int result = read_length(position_, leading);
  if (result == iostat::ok) result = read_length(position_ + length_bytes + leading, trailing);
  if (result != iostat::ok) return result;
  if (leading != trailing) return iostat::corrupt_record;
  position_ += leading + 2 * length_bytes;
  return iostat::ok;
}

int Connection::backspace_line() {
  for (--position_; position_ > 0; --position_) {
    char previous = 0;
    --position_;
    if (const int result = read(&previous, 1); result != iostat::ok) return result;
    if (previous == '\n') break;
  }
  return iostat::ok;
}

int Connection::backspace() {
  if (position_ == 0) return iostat::ok;
  if (form_ == Form::formatted) return backspace_line();
  std::int64_t leading = 0, trailing = 0;
  int result = read_length(position_ - length_bytes, trailing);
  const std::int64_t start = position_ - trailing - 2 * length_bytes;
  if (result == iostat::ok) result = read_length(start, leading);
  if (result != iostat::ok) return result;
  if (leading != trailing) return iostat::corrupt_record;
  position_ = start;
  return iostat::ok;
}

int Connection::rewind() {
  position_ = 0;
  return flush();
}

int Connection::close(bool remove) {
  const int result = try_close(remove);
  if (!is_open()) return result;
  const int released = release();
  return result != iostat::ok ? result : released;
}

int Connection::try_close(bool remove) {
  // A file that is removed needs no flush.
  if (!remove) {
    if (const int flushed = flush(); flushed != iostat::ok) return flushed;
  }
  // The name may have passed to another file meanwhile; that one is not ours to remove.
  if (remove && lies_at(path_.c_str()) && unlink(path_.c_str()) != 0) return errno;
  return release();
}

int Connection::release() {
  const int result = ::close(descriptor_) != 0 ? errno : iostat::ok;
  descriptor_ = -1;
  return result;
}

int Connection::move_to(std::string_view name) {
  const std::string to(trimmed(name));
  if (to.find('\0') != std::string::npos) return EINVAL;
  if (!lies_at(path_.c_str())) return ENOENT;
  if (const int flushed = flush(); flushed != iostat::ok) return flushed;
  if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) return errno;
  path_ = name_ = to;
  return iostat::ok;
}

}  // namespace yarv

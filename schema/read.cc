// Reading a whole schema file from a descriptor.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string_view>

#include "schema/parse.h"

namespace schema {

namespace {

// Far beyond any real schema; an endless input (a link to /dev/zero, say)
// stops here instead of taking all memory.
constexpr std::size_t kMaxInput = std::size_t{1} << 30;

ParseResult ReadFailure(std::string_view reason) {
  ParseResult failed;
  failed.error = "<input>: read failed: ";
  failed.error += reason;
  failed.error += '\n';
  return failed;
}

}  // namespace

ParseResult ParseFd(int fd) {
  // Read straight into the text: a regular file in one go, anything else in
  // growing steps.
  std::size_t step = std::size_t{1} << 16;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (regular && st.st_size > 0) {
    step = std::min(static_cast<std::size_t>(st.st_size) + 1, kMaxInput + 1);
  }
  Source source;
  for (;;) {
    const std::size_t length = source.size();
    if (length == source.capacity()) {
      if (length > kMaxInput) return ReadFailure("the input is larger than 1 GiB");
      source.Reserve(std::min(std::max(step, 2 * length), kMaxInput + 1));
    }
    ssize_t n = read(fd, source.end(), source.capacity() - length);
    if (n > 0) {
      source.Resize(length + static_cast<std::size_t>(n));
      // A regular file that gave all the bytes its size promised is at its
      // end (some file systems give less than asked for before the end).
      if (regular && source.size() == static_cast<std::size_t>(st.st_size)) break;
    } else if (n == 0) {
      break;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // A pipe opened without blocking: wait until it has data or ends.
      pollfd wait{fd, POLLIN, 0};
      ::poll(&wait, 1, -1);
    } else if (errno != EINTR) {
      return ReadFailure(std::strerror(errno));
    }
  }
  return Parse(std::move(source));
}

}  // namespace schema

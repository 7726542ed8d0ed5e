// Reading a whole schema file from a descriptor.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "schema/parse.h"

namespace schema {

ParseResult ParseFd(int fd) {
  std::string source;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    source.reserve(static_cast<std::size_t>(st.st_size) + 1);
  }
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      source.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ParseResult failed;
      failed.error = "<input>: read failed: ";
      failed.error += std::strerror(errno);
      failed.error += '\n';
      return failed;
    }
  }
  return Parse(std::move(source));
}

}  // namespace schema

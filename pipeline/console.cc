#include "pipeline/console.h"

#include <unistd.h>

#include <cerrno>

namespace pipeline {
namespace {
constexpr std::size_t kFlushAt = 1 << 16;
}

void Console::Line(std::initializer_list<std::string_view> values) {
  Add([&] {
    bool first = true;
    for (std::string_view v : values) {
      if (!first) buf_.push_back(' ');
      first = false;
      buf_.append(v.data(), v.size());
    }
    buf_.push_back('\n');
  });
}

void Console::MaybeFlush() {
  if (!capture_ && buf_.size() >= kFlushAt) Flush();
}

void Console::Flush() {
  if (capture_) return;
  std::size_t done = 0;
  while (!gone_ && done < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + done, buf_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A reader that went away, or no standard output at all: nothing written
    // from now on can arrive. The run goes on without a console.
    if (n < 0 && (errno == EPIPE || errno == EBADF)) gone_ = true;
    if (n <= 0) break;  // nowhere to report a console failure; drop the rest
    done += static_cast<std::size_t>(n);
  }
  buf_.clear();
}

}  // namespace pipeline

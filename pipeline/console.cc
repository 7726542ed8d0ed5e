#include "pipeline/console.h"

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
  if (first_ != nullptr && !buf_.empty()) first_->Flush();
  std::size_t done = 0;
  while (!gone_ && done < buf_.size()) {
    const std::ptrdiff_t n = platform::WriteToConsole(out_, buf_.data() + done, buf_.size() - done);
    // Nothing written from now on can arrive: the run goes on without a
    // console.
    if (n < 0) gone_ = true;
    if (n <= 0) break;  // nowhere to report a console failure; drop the rest
    done += static_cast<std::size_t>(n);
  }
  buf_.clear();
}

}  // namespace pipeline

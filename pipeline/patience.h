// The wait for a file that another program holds open for a moment: an
// editor, a language server or an indexer reading a new output, a virus
// scanner, a cloud client, another run comparing it. Windows refuses to open,
// rename or replace such a file while it is held (POSIX never does); most
// let go within a second.
#pragma once

#include <algorithm>
#include <chrono>

#include "pipeline/system.h"

namespace pipeline {

// The wait of one file, which every step that meets the file in use draws on:
// pauses of 10 ms, doubled up to 500 ms each, until 5 s have been waited for
// that file in all (about 16 tries), as npm's graceful-fs and MSBuild's copy
// wait out the same refusals. The run's other files are written as before,
// after it; a file that is still held then fails alone.
class Patience {
 public:
  static constexpr std::chrono::milliseconds kFirstPause{10};
  static constexpr std::chrono::milliseconds kLongestPause{500};
  static constexpr std::chrono::milliseconds kMostInAll{5000};

  explicit Patience(Process& process) : process_(process) {}

  // Makes `call` (which returns an Error) until it succeeds, fails for
  // another reason, or the wait is over: its last error.
  template <class Call>
  Error Try(Call&& call) {
    Error error = call();
    while (Again(error)) error = call();
    return error;
  }

  // After a call that ended with `error`: true, having paused, when the error
  // says that another program holds the file and the wait has time left, so
  // that the call is tried again.
  bool Again(const Error& error) {
    if (!error.in_use() || waited_ >= kMostInAll) return false;
    const std::chrono::milliseconds pause = std::min(next_, kMostInAll - waited_);
    process_.Pause(pause);
    waited_ += pause;
    next_ = std::min(next_ * 2, kLongestPause);
    return true;
  }

 private:
  Process& process_;
  std::chrono::milliseconds next_ = kFirstPause;
  std::chrono::milliseconds waited_{0};
};

}  // namespace pipeline

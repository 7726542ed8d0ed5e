// The wait for a file that another program holds open for a moment: an
// editor, a language server or an indexer reading a new output, a virus
// scanner, a cloud client, another run comparing it. Windows refuses to open,
// rename or replace such a file while it is held (POSIX never does); most
// let go within a second.
#pragma once

#include <algorithm>
#include <chrono>
#include <string_view>

#include "pipeline/diagnostics.h"
#include "pipeline/system.h"

namespace pipeline {

// The waits of one run, which every Patience of it draws on: they take
// kMostInRun in all at most, so that many files held for good (an editor
// that keeps each output open, say) cost a few seconds, not 5 s each; and a
// wait that passes a moment is told, so that the user sees which file the
// run waits for.
class Waits {
 public:
  static constexpr std::chrono::milliseconds kMostInRun{10000};
  static constexpr std::chrono::milliseconds kMoment{1000};

  explicit Waits(Process& process) : process_(process) {}
  Waits(const Waits&) = delete;
  Waits& operator=(const Waits&) = delete;

  // Where long waits are told (null: nowhere).
  void Tell(Diagnostics* diagnostics) { diagnostics_ = diagnostics; }

  // What is left of the run's wait.
  std::chrono::milliseconds left() const { return kMostInRun - waited_; }
  // Pauses for `pause` (no more than left()).
  void Pause(std::chrono::milliseconds pause) {
    process_.Pause(pause);
    waited_ += pause;
  }
  // Says that the run waits for `path`.
  void Told(std::string_view path) {
    if (diagnostics_ != nullptr) diagnostics_->Waiting(path);
  }

 private:
  Process& process_;
  Diagnostics* diagnostics_ = nullptr;
  std::chrono::milliseconds waited_{0};
};

// The wait of one file, which every step that meets the file in use draws on:
// pauses of 10 ms, doubled up to 500 ms each, until 5 s have been waited for
// that file in all (about 16 tries), as npm's graceful-fs and MSBuild's copy
// wait out the same refusals, or the run's wait is used up (see Waits). The
// run's other files are written as before, after it; a file that is still
// held then fails alone.
class Patience {
 public:
  static constexpr std::chrono::milliseconds kFirstPause{10};
  static constexpr std::chrono::milliseconds kLongestPause{500};
  static constexpr std::chrono::milliseconds kMostInAll{5000};

  // `path`: the file waited for, as the run names it.
  Patience(Waits& waits, std::string_view path) : waits_(waits), path_(path) {}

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
    const std::chrono::milliseconds left = std::min(kMostInAll - waited_, waits_.left());
    if (!error.in_use() || left <= std::chrono::milliseconds{0}) return false;
    const std::chrono::milliseconds pause = std::min(next_, left);
    waits_.Pause(pause);
    waited_ += pause;
    next_ = std::min(next_ * 2, kLongestPause);
    if (!told_ && waited_ >= Waits::kMoment) {
      told_ = true;
      waits_.Told(path_);
    }
    return true;
  }

 private:
  Waits& waits_;
  std::string_view path_;
  std::chrono::milliseconds next_ = kFirstPause;
  std::chrono::milliseconds waited_{0};
  bool told_ = false;
};

}  // namespace pipeline

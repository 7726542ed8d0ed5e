// Buffered standard output. Every console line of a run goes through here, so
// lines keep their order and reach the terminal in few large writes (at the
// latest when a schema file's job ends).
#pragma once

#include <string>
#include <string_view>

#include "pipeline/format.h"
#include "schema/storage.h"

namespace pipeline {

class Console {
 public:
  explicit Console(int fd) : fd_(fd) {}
  ~Console() { Flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The values' texts separated by one space, then a line feed.
  void Line(Values values);
  // A filled template, written as it stands (it carries its own line feed).
  void Format(const Template& tmpl, Values values);
  void Flush();

  // Lines are collected instead of written (used by in-memory runs).
  void Capture(bool on) { capture_ = on; }
  std::string_view Captured() const { return buf_.view(); }
  void Clear() { buf_.clear(); }

 private:
  void MaybeFlush();
  int fd_;
  bool capture_ = false;
  bool gone_ = false;  // the console takes nothing more (its reader went away)
  schema::Bytes buf_;
};

// The process's standard output.
Console& Out();

}  // namespace pipeline

// Buffered standard output. Every console line of a run goes through here, so
// lines keep their order and reach the terminal in few large writes (at the
// latest when a schema file's job ends).
#pragma once

#include <initializer_list>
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
  void Line(std::initializer_list<std::string_view> values);
  // A filled template, written as it stands (it carries its own line feed).
  template <Template tmpl, class... V>
  void Format(const V&... values) {
    Write(buf_, [&](Writer& w) { w.Line<tmpl>(values...); });
    MaybeFlush();
  }
  // The lines that `lines` adds to a Writer (see Write).
  template <class F>
  void Lines(F&& lines) {
    Write(buf_, lines);
    MaybeFlush();
  }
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

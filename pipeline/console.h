// Buffered standard output. Every console line of a run goes through the
// run's Console, so lines keep their order and reach the terminal in few
// large writes (at the latest when a schema file's job ends). Standard error
// is another Console, that of the run's Diagnostics.
#pragma once

#include <initializer_list>
#include <new>
#include <string>
#include <string_view>

#include "pipeline/format.h"
#include "platform/platform.h"
#include "schema/storage.h"

namespace pipeline {

class Console {
 public:
  // `out`: where the lines go (platform::StandardOutput(), or kNoHandle for
  // nowhere).
  explicit Console(platform::Output out) : out_(out) {}
  ~Console() { Flush(); }
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // The values' texts separated by one space, then a line feed.
  void Line(std::initializer_list<std::string_view> values);
  // A filled template, written as it stands (it carries its own line feed).
  template <Template tmpl, class... V>
  void Format(const V&... values) {
    Add([&] { Write(buf_, [&](Writer& w) { w.Line<tmpl>(values...); }); });
  }
  // The lines that `lines` adds to a Writer (see Write).
  template <class F>
  void Lines(F&& lines) {
    Add([&] { Write(buf_, lines); });
  }
  void Flush();
  // Where this console and `first` lead to one place: each write of this
  // one's lines comes after `first`'s lines so far, so that the two keep
  // their order there.
  void After(Console& first) { first_ = &first; }

  // Lines are collected instead of written (used by in-memory runs).
  void Capture(bool on) { capture_ = on; }
  std::string_view Captured() const { return buf_.view(); }
  void Clear() { buf_.clear(); }

 private:
  // Appends what `append` writes into the buffer. When memory runs out for
  // it, the buffer is written out first and its room used again; a line that
  // does not fit even then is dropped, as a console failure is: the console
  // never ends a run.
  template <class F>
  void Add(F&& append) {
    std::size_t before = buf_.size();
    try {
      append();
    } catch (const std::bad_alloc&) {
      buf_.resize(before);
      Flush();
      before = buf_.size();
      try {
        append();
      } catch (const std::bad_alloc&) {
        buf_.resize(before);
      }
    }
    MaybeFlush();
  }
  void MaybeFlush();
  platform::Output out_;
  Console* first_ = nullptr;  // see After
  bool capture_ = false;
  bool gone_ = false;  // the console takes nothing more (its reader went away)
  schema::Bytes buf_;
};

}  // namespace pipeline

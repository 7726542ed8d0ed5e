// The problems of a run on standard error, one line each, in the form that
// compilers use and that editors, terminals and CI logs turn into links:
//   Protol/shop.proto:4:3: error: found "string" but expected [";" after the field]
//   Protol/dir.proto: error: read failed: Is a directory
// and, when any schema failed, a last line that counts them:
//   tarnel: 2 of 517 schemas failed
// A run with no problem writes nothing there. The console on standard output
// keeps its own lines, unchanged; these say which file they are about.
//
// Paths are shown as the user types them from the working folder
// (Protol/shop.proto, Protocal_java/shop.java), with '/' on every system.
// Lines and columns are those of the parser's messages: columns count
// characters (code points) from 1, as VS Code, JetBrains' editors and Visual
// Studio count them. Control characters and bytes that are not UTF-8, in a
// name or a message, are shown escaped (\n, \x1b, \xff), so that one problem
// is always one line.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <string_view>

#include "pipeline/console.h"
#include "platform/platform.h"
#include "schema/parse.h"

namespace pipeline {

class Diagnostics {
 public:
  // `console`: the run's console; `out` and `err`: where it and these lines
  // go (see platform::SamePlace); `program`: the name the count line
  // starts with.
  Diagnostics(Console& console, platform::Output out, platform::Output err, std::string_view program);
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;

  // ---- A schema that failed
  // Could not be opened (`error`) or parsed (`parsed.error`, in the parser's
  // form: one line per lexical problem, or the syntax error).
  void OpenFailed(std::string_view schema, const platform::Error& error);
  void ParseFailed(std::string_view schema, const schema::ParseResult& parsed);
  // Its output folder could not be made.
  void FolderFailed(std::string_view schema, std::string_view folder, const platform::Error& error);
  // Its output `output` could not be saved, for `error` (an "op: reason"
  // text when no platform Error stands for it, as for memory).
  void SaveFailed(std::string_view schema, std::string_view output, const platform::Error& error);
  void SaveFailed(std::string_view schema, std::string_view output, std::string_view reason);

  // ---- The run
  // The input folder could not be made or listed: the run ends.
  void RunFailed(std::string_view folder, const platform::Error& error);
  // The outputs of `schema` and `earlier` are one file where names ignore
  // case (Windows, macOS).
  void SameFileIgnoringCase(std::string_view schema, std::string_view output, std::string_view earlier);
  // The run waits for `path`, which another program holds open: said at
  // once, not at the end of the job, since the wait is what the user sees.
  void Waiting(std::string_view path);
  // After each job: where the console and these lines meet, the job's lines
  // go out now, the console's first, so that each problem stands right after
  // the lines of its schema. Elsewhere they wait for a full buffer.
  void JobDone();
  // The last line, when `failed` of the `schemas` failed; then everything
  // goes out.
  void Finish(std::size_t failed, std::size_t schemas);

  // The lines are collected instead of written (used by in-memory runs).
  void Capture(bool on) { err_.Capture(on); }
  std::string_view Captured() const { return err_.Captured(); }


 private:
  // One line: the shown path, the position (":4:3" or empty), the kind
  // ("error", "warning", "note") and the message, shown.
  void Line(std::string_view path, std::string_view position, std::string_view kind, std::string_view message);
  bool Together();
  // Runs `say`, which makes a line: a line that finds no memory is dropped,
  // as the console drops one, and the run goes on.
  template <class F>
  static void Safely(F&& say) {
    try {
      say();
    } catch (const std::bad_alloc&) {
    }
  }

  Console& console_;
  platform::Output out_;
  platform::Output err_handle_;
  Console err_;  // the lines, buffered as the console's are
  std::string_view program_;
  int together_ = -1;  // Together(), once it is asked: 1 or 0
  std::string line_;  // the line being made, in the same room each time
};

// Appends `text` to `out` as one line shows it: UTF-8 as it is, a control
// character (C0, DEL, C1) as \t, \n, \r or \xNN (\u0085 for C1), and a byte
// that is no part of UTF-8 as \xNN.
void AppendShown(std::string& out, std::string_view text);

// A path of the run as the user types it from the working folder: without a
// leading "./".
std::string_view ShownPath(std::string_view path);

}  // namespace pipeline

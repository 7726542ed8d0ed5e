// A schema read through the seam, in memory: the read loop that the programs
// run meets what disks give it: reads shorter than asked for, reads that a
// signal interrupts, a file that grows or shrinks between its look-up and
// its read, a read that fails, an input past the size cap. Whatever it meets,
// the text parsed is the file's as the reads gave it, and the file is closed.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "pipeline/host.h"
#include "pipeline/memory_system.h"
#include "schema/dump.h"

namespace pipeline {
namespace {

using Call = MemorySystem::Call;

constexpr char kPath[] = "Protol/a.proto";
constexpr char kText[] = "syntax = \"proto3\";\nmessage A {\n  int32 id = 1;\n  string name = 2;\n}\n";
constexpr char kLonger[] =
    "syntax = \"proto3\";\nmessage A {\n  int32 id = 1;\n  string name = 2;\n}\nenum Grown { G = 0; }\n";
constexpr char kShorter[] = "message S {}\n";

// What a load gives: the tree's dump, the parse error, or the open's error.
std::string Outcome(Error error, const schema::ParseResult& parsed) {
  if (error) return "open failed: " + Describe(error);
  return parsed.ok() ? schema::Dump(*parsed.file) : "parse failed: " + parsed.error;
}

std::string Expected(std::string_view text) { return Outcome({}, schema::Parse(text)); }

TEST(Read, TheReadLoopTakesWhatEveryReadGivesAndClosesTheFile) {
  struct Case {
    std::string name;
    std::function<void(MemorySystem&)> setup;
    std::size_t max_input;
    std::string outcome;
  };
  // Answers the `n`th read, counted from 1, with `code`, then the ones after
  // it as usual.
  const auto fail_read = [](int n, int code) {
    return [n, code](MemorySystem& s) {
      s.fault = [n, code, count = 0](Call call, const std::string& path) mutable -> Error {
        if (call == Call::Read && ++count == n) return {"read", code, path};
        return {};
      };
    };
  };
  // Once the file has been looked at, before its first read, another program
  // writes `text` into it.
  const auto change_after_look_up = [](std::string text) {
    return [text](MemorySystem& s) {
      s.fault = [&s, text, looked = false](Call call, const std::string&) mutable -> Error {
        if (call == Call::IsRegular) looked = true;
        if (call == Call::Read && looked) {
          s.Change(kPath, text);
          looked = false;
        }
        return {};
      };
    };
  };
  const std::size_t cap = sizeof kText - 1;
  const Case cases[] = {
      {"whole", nullptr, kMaxInput, Expected(kText)},
      {"a byte a read",
       [](MemorySystem& s) { s.most_per_read = 1; }, kMaxInput, Expected(kText)},
      {"seven bytes a read",
       [](MemorySystem& s) { s.most_per_read = 7; }, kMaxInput, Expected(kText)},
      {"first read interrupted", fail_read(1, EINTR), kMaxInput, Expected(kText)},
      {"every read interrupted once",
       [](MemorySystem& s) {
         s.most_per_read = 5;
         s.fault = [count = 0](Call call, const std::string& path) mutable -> Error {
           if (call == Call::Read && ++count % 2 == 1) return {"read", EINTR, path};
           return {};
         };
       },
       kMaxInput, Expected(kText)},
      {"grown after its look-up", change_after_look_up(kLonger), kMaxInput, Expected(kLonger)},
      {"shrunk after its look-up", change_after_look_up(kShorter), kMaxInput, Expected(kShorter)},
      {"emptied after its look-up", change_after_look_up(""), kMaxInput, Expected("")},
      {"grown after its look-up, short reads",
       [&](MemorySystem& s) {
         change_after_look_up(kLonger)(s);
         s.most_per_read = 1000;
       },
       kMaxInput, Expected(kLonger)},
      {"a read fails", fail_read(1, EIO), kMaxInput, "parse failed: <input>: read failed: Input/output error\n"},
      {"a later read fails",
       [&](MemorySystem& s) {
         fail_read(3, EIO)(s);
         s.most_per_read = 4;
       },
       kMaxInput, "parse failed: <input>: read failed: Input/output error\n"},
      {"as large as the cap", nullptr, cap, Expected(kText)},
      {"a byte past the cap", nullptr, cap - 1, "parse failed: <input>: read failed: the input is larger than " +
                                                     std::to_string(cap - 1) + " bytes\n"},
      {"grown past the cap after its look-up", change_after_look_up(kLonger), cap,
       "parse failed: <input>: read failed: the input is larger than " + std::to_string(cap) + " bytes\n"},
      {"a folder",
       [](MemorySystem& s) {
         s.Erase(kPath);
         s.AddFolder(kPath);
       },
       kMaxInput, "parse failed: <input>: read failed: Is a directory\n"},
      {"missing", [](MemorySystem& s) { s.Erase(kPath); }, kMaxInput,
       "open failed: open Protol/a.proto: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemorySystem system;
    system.AddFile(kPath, kText);
    if (c.setup) c.setup(system);
    Host host(system, c.max_input);
    schema::ParseResult parsed;
    const Error error = host.Load(kPath, parsed);
    EXPECT_EQ(Outcome(error, parsed), c.outcome);
    EXPECT_EQ(system.OpenCount(), 0u);
  }
}

}  // namespace
}  // namespace pipeline

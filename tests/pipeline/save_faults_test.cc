// The save's ways, in memory, with the faults that a real disk gives only by
// chance: another program that makes the name meanwhile, holds the file for a
// while or for good, refuses a rename, a close, or the disk that fills up.
// Whatever happens, the target holds its old bytes or the new ones, and no
// temporary file is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "pipeline/diagnostics.h"
#include "pipeline/memory_system.h"
#include "pipeline/patience.h"
#include "pipeline/save.h"

namespace pipeline {
namespace {

using Call = MemorySystem::Call;

constexpr char kTarget[] = "out/a.java";
constexpr char kOld[] = "class A { int old; }\n";
constexpr char kNew[] = "class A { int id; }\n";

// The console's text of an error: "" for none.
std::string Text(const Error& error) { return error ? platform::Describe(error) : std::string(); }

// What the folder of the target holds at the end.
enum class Start { Fresh, Old, Same };

struct Outcome {
  std::string error;
  std::string target;               // its bytes, "-" when there is none
  std::vector<std::string> others;  // the folder's other names
  std::vector<Call> calls;          // the save's calls, in order
  std::vector<std::string> written; // the names files were written under
};

// One save of kNew to kTarget, from `start`, with `fault` injected.
Outcome SaveWith(Start start, std::function<Error(MemorySystem&, Call, const std::string&)> fault,
                 bool unnamed_files = true, std::size_t disk_room = std::size_t(-1)) {
  MemorySystem system;
  system.unnamed_files = unnamed_files;
  system.AddFolder("out");
  if (start == Start::Old) system.AddFile(kTarget, kOld);
  if (start == Start::Same) system.AddFile(kTarget, kNew);
  system.disk_room = disk_room;
  Outcome out;
  system.fault = [&](Call call, const std::string& path) -> Error {
    out.calls.push_back(call);
    return fault ? fault(system, call, path) : Error{};
  };
  Saver saver(system);
  const std::string_view text = kNew;
  out.error = Text(saver.Write(kTarget, std::span<const std::string_view>(&text, 1)));
  const std::string* bytes = system.FileAt(kTarget);
  out.target = bytes != nullptr ? *bytes : "-";
  for (const std::string& name : system.Names("out")) {
    if (name != "a.java") out.others.push_back(name);
  }
  out.written = system.written;
  return out;
}

bool Made(const Outcome& o, Call call) { return std::find(o.calls.begin(), o.calls.end(), call) != o.calls.end(); }

// Another program writes `bytes` into the target after its look-up, just
// before the save opens it to compare.
auto ChangeBeforeCompare(std::string bytes) {
  return [bytes](MemorySystem& s, Call c, const std::string&) -> Error {
    if (c == Call::OpenForRead) s.Change(kTarget, bytes);
    return {};
  };
}

// A fault that answers `call` with `code` the first `times` times.
auto Refuse(Call call, int code, int times = 1 << 30) {
  return [call, code, times, count = 0](MemorySystem&, Call c, const std::string& path) mutable -> Error {
    if (c != call || count >= times) return {};
    ++count;
    return {"fault", code, path};
  };
}

TEST(SaveFaults, EachWayEndsWithTheOldOrTheNewBytesAndNoTemporaryFile) {
  struct Case {
    std::string name;
    Start start;
    std::function<Error(MemorySystem&, Call, const std::string&)> fault;
    bool unnamed_files;
    std::size_t disk_room;
    std::string error;   // "" for success
    std::string target;  // its bytes at the end
  };
  const std::string target = kTarget;
  const std::size_t none = std::size_t(-1);
  const Case cases[] = {
      {"new file, unnamed", Start::Fresh, nullptr, true, none, "", kNew},
      {"new file, through a temporary file", Start::Fresh, nullptr, false, none, "", kNew},
      {"changed file replaced", Start::Old, nullptr, true, none, "", kNew},
      {"unchanged file kept", Start::Same, nullptr, true, none, "", kNew},
      // Another run links the same bytes in under the name between the sweep
      // and the link: the link finds it taken, the file is compared and kept.
      {"target appears with the same bytes",
       Start::Fresh,
       [](MemorySystem& s, Call c, const std::string&) -> Error {
         if (c == Call::SaveUnnamed && s.FileAt(kTarget) == nullptr) s.AddFile(kTarget, kNew);
         return {};
       },
       true, none, "", kNew},
      {"target appears with other bytes",
       Start::Fresh,
       [](MemorySystem& s, Call c, const std::string&) -> Error {
         if (c == Call::SaveUnnamed && s.FileAt(kTarget) == nullptr) s.AddFile(kTarget, kOld);
         return {};
       },
       true, none, "", kNew},
      {"rename refused", Start::Old, Refuse(Call::Replace, EACCES), true, none,
       "fault " + target + ": Permission denied", kOld},
      {"close fails", Start::Old, Refuse(Call::Close, EIO), true, none,
       "fault " + target + ": Input/output error", kOld},
      {"permission bits refused", Start::Old, Refuse(Call::Finish, EPERM), true, none,
       "fault " + target + ": Operation not permitted", kOld},
      {"disk full, replacing", Start::Old, nullptr, true, 5, "write " + target + ": No space left on device", kOld},
      {"disk full, new unnamed file", Start::Fresh, nullptr, true, 5,
       "write " + target + ": No space left on device", "-"},
      {"disk full, new file through a temporary file", Start::Fresh, nullptr, false, 5,
       "write " + target + ": No space left on device", "-"},
      // Held by another program a few times: waited for, then saved.
      {"rename in use three times", Start::Old, Refuse(Call::Replace, platform::kInUse, 3), true, none, "", kNew},
      {"compare in use twice", Start::Same, Refuse(Call::OpenForRead, platform::kInUse, 2), true, none, "", kNew},
      // Held for good: that file fails, saying so, and keeps its bytes.
      {"rename in use for good", Start::Old, Refuse(Call::Replace, platform::kInUse), true, none,
       "fault " + target + ": In use by another program", kOld},
      {"compare in use for good", Start::Same, Refuse(Call::OpenForRead, platform::kInUse), true, none,
       "fault " + target + ": In use by another program", kNew},
      // Another failure is not waited for.
      {"compare refused otherwise", Start::Same, Refuse(Call::OpenForRead, EACCES), true, none, "", kNew},
      // The file under the name changes between its look-up and the compare:
      // one that grew or shrank is no longer the same, even where its first
      // bytes are, and is replaced.
      {"grown after its look-up", Start::Same, ChangeBeforeCompare(std::string(kNew) + "}"), true, none, "", kNew},
      {"grown after its look-up, read in short pieces", Start::Same,
       [](MemorySystem& s, Call c, const std::string& path) -> Error {
         s.most_per_read = 3;
         return ChangeBeforeCompare(std::string(kNew) + "}")(s, c, path);
       },
       true, none, "", kNew},
      {"shrunk after its look-up", Start::Same, ChangeBeforeCompare(std::string(kNew).substr(0, 10)), true, none, "",
       kNew},
      {"emptied after its look-up", Start::Same, ChangeBeforeCompare(""), true, none, "", kNew},
      // Another run replaces the file between the compare and the rename, or
      // removes it: the rename puts this run's bytes in place all the same.
      {"replaced by another run before the rename", Start::Old,
       [](MemorySystem& s, Call c, const std::string&) -> Error {
         if (c == Call::Replace) s.AddFile(kTarget, "class A { int theirs; }\n");
         return {};
       },
       true, none, "", kNew},
      {"removed by another run before the rename", Start::Old,
       [](MemorySystem& s, Call c, const std::string&) -> Error {
         if (c == Call::Replace) s.Erase(kTarget);
         return {};
       },
       true, none, "", kNew},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = SaveWith(c.start, c.fault, c.unnamed_files, c.disk_room);
    EXPECT_EQ(o.error, c.error);
    EXPECT_EQ(o.target, c.target);
    EXPECT_TRUE(o.others.empty()) << o.others.front();
    // A file is only ever written under a temporary name, never under the
    // target's, where it would be seen half-written.
    for (const std::string& path : o.written) EXPECT_TRUE(path.starts_with("out/.memory-")) << path;
  }
}

TEST(SaveFaults, AFileThatHoldsTheBytesIsNeitherWrittenNorRenamed) {
  // However its reads come: whole, a few bytes at a time, or interrupted.
  const std::function<Error(MemorySystem&, Call, const std::string&)> reads[] = {
      nullptr,
      [](MemorySystem& s, Call, const std::string&) -> Error {
        s.most_per_read = 1;
        return {};
      },
      [count = 0](MemorySystem& s, Call c, const std::string& path) mutable -> Error {
        s.most_per_read = 4;
        return c == Call::Read && count++ % 2 == 0 ? Error{"read", EINTR, path} : Error{};
      },
  };
  for (const bool unnamed_files : {true, false}) {
    for (const auto& read : reads) {
      const Outcome o = SaveWith(Start::Same, read, unnamed_files);
      EXPECT_EQ(o.error, "");
      EXPECT_EQ(o.target, kNew);
      for (Call call : {Call::SaveUnnamed, Call::CreateHeld, Call::WriteAll, Call::Replace, Call::MayWrite})
        EXPECT_FALSE(Made(o, call)) << static_cast<int>(call);
    }
  }
}

// Whatever the file under the name, the save opens no file that it does not
// close.
TEST(SaveFaults, EverySaveClosesWhatItOpened) {
  for (const Start start : {Start::Fresh, Start::Old, Start::Same}) {
    for (const bool unnamed_files : {true, false}) {
      for (const Call refused : {Call::Read, Call::WriteAll, Call::Finish, Call::Close, Call::Replace}) {
        MemorySystem system;
        system.unnamed_files = unnamed_files;
        system.AddFolder("out");
        if (start != Start::Fresh) system.AddFile(kTarget, start == Start::Old ? kOld : kNew);
        system.fault = [refused](Call c, const std::string& path) -> Error {
          return c == refused ? Error{"fault", EIO, path} : Error{};
        };
        Saver saver(system);
        const std::string_view text = kNew;
        saver.Write(kTarget, std::span<const std::string_view>(&text, 1));
        EXPECT_EQ(system.OpenCount(), 0u) << static_cast<int>(start) << " " << static_cast<int>(refused);
      }
    }
  }
}

// A new name is looked up only where it may be taken: in a folder that held
// files when the run came to it, or where linking in an unnamed file found
// it taken. In a fresh folder, where the system has no unnamed files, the new
// file goes through a temporary one without a look-up, and a name that
// another program takes meanwhile is replaced whole.
TEST(SaveFaults, ANewNameIsLookedUpOnlyWhereItMayBeTaken) {
  const auto take_name = [](const char* bytes, Call at) {
    return [bytes, at](MemorySystem& system, Call call, const std::string&) -> Error {
      if (call == at && system.FileAt(kTarget) == nullptr) system.AddFile(kTarget, bytes);
      return {};
    };
  };
  struct Case {
    const char* name;
    bool unnamed_files;
    std::function<Error(MemorySystem&, Call, const std::string&)> fault;
    long look_ups;
    bool replaced;  // renamed over the target
  };
  const Case cases[] = {
      {"unnamed files, fresh folder", true, nullptr, 0, false},
      {"no unnamed files, fresh folder", false, nullptr, 0, true},
      {"unnamed files, the name taken meanwhile with the same bytes", true, take_name(kNew, Call::SaveUnnamed), 1,
       false},
      {"unnamed files, the name taken meanwhile with other bytes", true, take_name(kOld, Call::SaveUnnamed), 1, true},
      {"no unnamed files, the name taken meanwhile", false, take_name(kOld, Call::CreateHeld), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = SaveWith(Start::Fresh, c.fault, c.unnamed_files);
    EXPECT_EQ(o.error, "");
    EXPECT_EQ(o.target, kNew);
    EXPECT_EQ(o.others, std::vector<std::string>{});
    EXPECT_EQ(std::count(o.calls.begin(), o.calls.end(), Call::LookUp), c.look_ups);
    EXPECT_EQ(Made(o, Call::Replace), c.replaced);
  }
  // In a folder that holds an earlier output, each new name is looked up
  // once, before anything is written.
  for (const bool unnamed_files : {true, false}) {
    SCOPED_TRACE(unnamed_files ? "unnamed files, earlier output" : "no unnamed files, earlier output");
    MemorySystem system;
    system.unnamed_files = unnamed_files;
    system.AddFile("out/b.java", kOld);
    long look_ups = 0;
    system.fault = [&](Call call, const std::string&) -> Error {
      look_ups += call == Call::LookUp;
      return {};
    };
    Saver saver(system);
    const std::string_view text = kNew;
    EXPECT_EQ(Text(saver.Write(kTarget, std::span<const std::string_view>(&text, 1))), "");
    EXPECT_EQ(look_ups, 1);
    ASSERT_NE(system.FileAt(kTarget), nullptr);
    EXPECT_EQ(*system.FileAt(kTarget), kNew);
  }
}

TEST(SaveFaults, AFileInUseIsWaitedForAFewSecondsInGrowingPauses) {
  struct Case {
    Call held;
    int times;        // how often it is found in use
    int pauses;       // and waited for
    long waited_ms;
    bool saved;
  };
  const Case cases[] = {
      {Call::Replace, 1, 1, 10, true},
      {Call::Replace, 4, 4, 10 + 20 + 40 + 80, true},
      // 10 + 20 + ... + 320 = 630, then 500 each, the last one cut to 5 s in all.
      {Call::Replace, 1000, 15, 5000, false},
      {Call::OpenForRead, 1000, 15, 5000, false},
  };
  for (const Case& c : cases) {
    MemorySystem system;
    system.AddFile(kTarget, c.held == Call::OpenForRead ? kNew : kOld);
    int count = 0;
    system.fault = [&](Call call, const std::string& path) -> Error {
      if (call != c.held || count >= c.times) return {};
      ++count;
      return {"rename", platform::kInUse, path};
    };
    Saver saver(system);
    const std::string_view text = kNew;
    const Error error = saver.Write(kTarget, std::span<const std::string_view>(&text, 1));
    EXPECT_EQ(!error, c.saved);
    EXPECT_EQ(system.pauses, c.pauses);
    EXPECT_EQ(system.paused.count(), c.waited_ms);
    EXPECT_LE(system.paused, Patience::kMostInAll);
  }
}

// Many outputs held for good (an editor that keeps each open): the run's
// wait is shared, so that they cost a few seconds in all, not 5 s each; each
// file waited for past a moment is named once, at once; a file let go of
// soon is named not at all.
TEST(SaveFaults, ManyFilesHeldForGoodShareTheRunsWaitAndEachLongWaitIsTold) {
  MemorySystem system;
  constexpr int kHeld = 10;
  for (int i = 0; i < kHeld; ++i) system.AddFile("out/" + std::to_string(i) + ".java", kOld);
  system.AddFile("out/soon.java", kOld);
  int soon = 0;
  system.fault = [&](Call call, const std::string& path) -> Error {
    if (call != Call::Replace) return {};
    if (path.ends_with("soon.java") && ++soon > 3) return {};
    return {"rename", platform::kInUse, path};
  };
  Console console(kNoHandle);
  Diagnostics diagnostics(console, kNoHandle, kNoHandle, "memory");
  diagnostics.Capture(true);
  Waits waits(system);
  waits.Tell(&diagnostics);
  Saver saver(system, &waits);
  const std::string_view text = kNew;
  const std::span<const std::string_view> pieces(&text, 1);
  EXPECT_FALSE(saver.Write("out/soon.java", pieces));
  for (int i = 0; i < kHeld; ++i) EXPECT_TRUE(saver.Write("out/" + std::to_string(i) + ".java", pieces)) << i;
  EXPECT_EQ(*system.FileAt("out/soon.java"), kNew);
  for (int i = 0; i < kHeld; ++i) EXPECT_EQ(*system.FileAt("out/" + std::to_string(i) + ".java"), kOld);
  EXPECT_EQ(system.paused, Waits::kMostInRun);
  EXPECT_EQ(diagnostics.Captured(),
            "out/0.java: note: another program holds the file open: waiting for it to let go\n"
            "out/1.java: note: another program holds the file open: waiting for it to let go\n");
}

TEST(SaveFaults, AReadOnlyFileIsNotReplacedButKeptWhenItHoldsTheBytes) {
  for (const bool same : {false, true}) {
    MemorySystem system;
    system.AddFile(kTarget, same ? kNew : kOld, 0444);
    Saver saver(system);
    const std::string_view text = kNew;
    EXPECT_EQ(Text(saver.Write(kTarget, std::span<const std::string_view>(&text, 1))),
              same ? "" : "open " + std::string(kTarget) + ": Permission denied");
    EXPECT_EQ(*system.FileAt(kTarget), same ? kNew : kOld);
    EXPECT_EQ(system.ModeOf(kTarget), 0444u);
    EXPECT_EQ(system.Names("out").size(), 1u);
  }
}

TEST(SaveFaults, AReplacedFileKeepsItsPermissionBits) {
  MemorySystem system;
  system.AddFile(kTarget, kOld, 0600);
  Saver saver(system);
  const std::string_view text = kNew;
  EXPECT_EQ(Text(saver.Write(kTarget, std::span<const std::string_view>(&text, 1))), "");
  EXPECT_EQ(system.ModeOf(kTarget), 0600u);
}

// A temporary file's name with a serial that is no number.
std::string NotOfTheForm(std::string name) {
  name[name.size() - 5] = 'x';
  return name;
}

// The first save into a folder removes the temporary files of this program's
// runs that ended, and keeps every other.
TEST(SaveFaults, TheSweepRemovesOnlyTheLeftoversOfEndedRuns) {
  MemorySystem system;
  const std::string program = system.ProgramName();
  const std::string here = system.InstanceId();
  struct Case {
    std::string name;
    bool removed;
  };
  const Case cases[] = {
      {Saver::TempFileName(program, here, "7", 0), true},            // its run has ended
      {Saver::TempFileName(program, here, "7.1d2f", 1), true},       // and with its start time
      {Saver::TempFileName(program, here, "8", 0), false},           // its run is still going
      {Saver::TempFileName(program, "0badf00d", "7", 0), false},     // another system's
      {Saver::TempFileName("other", here, "7", 0), false},           // another program's
      {NotOfTheForm(Saver::TempFileName(program, here, "7", 0)), false},  // not of the form
      {"keep.java", false},
  };
  system.running.insert("8");
  for (const Case& c : cases) system.AddFile("out/" + c.name, "half");
  Saver saver(system);
  const std::string_view text = kNew;
  EXPECT_EQ(Text(saver.Write(kTarget, std::span<const std::string_view>(&text, 1))), "");
  for (const Case& c : cases) EXPECT_EQ(system.FileAt("out/" + c.name) == nullptr, c.removed) << c.name;
}

// The age rule of the sweep, on the clock of the system: a leftover whose
// writer cannot be asked (another system's, or one of an earlier version's
// name) is removed once nobody has written it for more than an hour, and not
// a second before; so is one whose writer still runs here. One that its
// writer holds stays, whatever its age; one whose writer here has ended goes,
// whatever its age.
TEST(SaveFaults, TheSweepTakesAFileWhoseWriterCannotBeAskedOnlyOnceItIsOverAnHourOld) {
  MemorySystem system;
  const std::string program = system.ProgramName();
  const std::string here = system.InstanceId();
  const std::string earlier_version = "." + program + "-7-0.tmp";
  struct Case {
    std::string name;
    long age;
    bool held;  // its writer still holds it
    bool removed;
  };
  const std::string elsewhere = "0badf00d";
  const Case cases[] = {
      {Saver::TempFileName(program, elsewhere, "7", 0), 0, false, false},
      {Saver::TempFileName(program, elsewhere, "7", 1), 3599, false, false},
      {Saver::TempFileName(program, elsewhere, "7", 2), 3600, false, false},
      {Saver::TempFileName(program, elsewhere, "7", 3), 3601, false, true},
      {Saver::TempFileName(program, elsewhere, "7", 4), 86400, false, true},
      {Saver::TempFileName(program, elsewhere, "7", 5), 86400, true, false},
      {earlier_version, 3600, false, false},
      {"." + program + "-7-1.tmp", 3601, false, true},
      // This system's: its process still runs, yet nobody has held or
      // written the file for over an hour.
      {Saver::TempFileName(program, here, "8", 0), 3600, false, false},
      {Saver::TempFileName(program, here, "8", 1), 3601, false, true},
      {Saver::TempFileName(program, here, "8", 2), 3601, true, false},
      // Its process has ended: young or old, unless it is held.
      {Saver::TempFileName(program, here, "7", 0), 0, false, true},
      {Saver::TempFileName(program, here, "7", 1), 0, true, false},
  };
  system.running.insert("8");
  std::vector<OpenFile> holders;
  for (const Case& c : cases) {
    if (c.held) {
      holders.emplace_back();
      ASSERT_FALSE(system.CreateHeld("out/" + c.name, holders.back()));
      const std::string_view half = "half";
      ASSERT_FALSE(system.WriteAll(holders.back(), std::span<const std::string_view>(&half, 1)));
    } else {
      system.AddFile("out/" + c.name, "half");
    }
    system.SetAge("out/" + c.name, c.age);
  }
  Saver saver(system);
  const std::string_view text = kNew;
  EXPECT_EQ(Text(saver.Write(kTarget, std::span<const std::string_view>(&text, 1))), "");
  for (const Case& c : cases)
    EXPECT_EQ(system.FileAt("out/" + c.name) == nullptr, c.removed) << c.name << ", " << c.age << " s old";
}

}  // namespace
}  // namespace pipeline

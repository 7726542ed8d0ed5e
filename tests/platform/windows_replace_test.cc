// How the Windows part replaces an output, with each call answered as
// Windows answers it in one situation: the rename that works while others
// read the target (which Wine refuses, so that only this test runs it), the
// older rename in its place, and what each refusal is reported as.
#include "platform/windows_replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

using namespace win_error;

constexpr unsigned long kPathNotFound = 3;
constexpr unsigned long kDiskFull = 112;
// What the fake's ErrnoOf makes of a Windows error: kept apart from errnos.
constexpr int kMapped = 1000;

// Answers each call as the case says and writes down the calls made.
class Answers final : public ReplaceCalls {
 public:
  unsigned long over_readers = kSuccess, move = kSuccess, open_for_deleting = kSuccess;
  bool folder = false;
  std::string made;  // one letter per call: R(ename over readers), M(ove), O(pen)

  unsigned long RenameOverReaders() override { return Made('R', over_readers); }
  unsigned long MoveReplacing() override { return Made('M', move); }
  unsigned long OpenTargetForDeleting() override { return Made('O', open_for_deleting); }
  bool TargetIsFolder() override { return folder; }
  int ErrnoOf(unsigned long failure) override { return kMapped + static_cast<int>(failure); }

 private:
  unsigned long Made(char call, unsigned long answer) {
    made += call;
    return answer;
  }
};

TEST(WindowsReplace, TheNewerRenameFirstTheOlderWhereItIsMissingAndARefusalAsWhatItMeans) {
  struct Case {
    const char* name;
    unsigned long over_readers, move, open_for_deleting;
    bool folder;
    int code;          // what the replace reports
    const char* made;  // the calls, in order
  };
  const Case cases[] = {
      // Windows 10 1809 and later on NTFS: replaced at once, also while an
      // editor or another run reads the target; the older rename is not tried.
      {"newer rename", kSuccess, kSuccess, kSuccess, false, 0, "R"},
      // No such rename (older Windows, FAT, shares, Wine): the older one.
      {"no newer rename (invalid parameter)", kInvalidParameter, kSuccess, kSuccess, false, 0, "RM"},
      {"no newer rename (not supported)", kNotSupported, kSuccess, kSuccess, false, 0, "RM"},
      {"no newer rename (invalid function)", kInvalidFunction, kSuccess, kSuccess, false, 0, "RM"},
      // The older rename refuses a held target as access denied: held, when
      // the target opens for deleting or is refused for sharing.
      {"older rename, target held", kInvalidParameter, kAccessDenied, kSuccess, false, kInUse, "RMO"},
      {"older rename, target held without delete sharing", kInvalidParameter, kAccessDenied, kSharingViolation,
       false, kInUse, "RMO"},
      {"older rename, target not ours to delete", kInvalidParameter, kAccessDenied, kAccessDenied, false, EACCES,
       "RMO"},
      {"older rename, other failure", kInvalidParameter, kDiskFull, kSuccess, false, kMapped + 112, "RM"},
      // The newer rename refused: never the older one after it.
      {"newer rename, target held without delete sharing", kAccessDenied, kSuccess, kSharingViolation, false, kInUse,
       "RO"},
      {"newer rename, access denied", kAccessDenied, kSuccess, kAccessDenied, false, EACCES, "RO"},
      {"newer rename, sharing violation", kSharingViolation, kSuccess, kSuccess, false, kMapped + 32, "R"},
      {"newer rename, folder missing", kPathNotFound, kSuccess, kSuccess, false, kMapped + 3, "R"},
      // A folder where the output goes, told as Linux tells it.
      {"folder in the way, newer rename", kAccessDenied, kSuccess, kSuccess, true, EISDIR, "R"},
      {"folder in the way, older rename", kInvalidParameter, kAccessDenied, kSuccess, true, EISDIR, "RM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers answers;
    answers.over_readers = c.over_readers;
    answers.move = c.move;
    answers.open_for_deleting = c.open_for_deleting;
    answers.folder = c.folder;
    bool no_newer_rename = false;
    EXPECT_EQ(ReplaceThrough(answers, no_newer_rename), c.code);
    EXPECT_EQ(answers.made, c.made);
  }
}

// A system that has refused the newer rename as missing is not asked for it
// again in the same run; one that has it, or refused it for another reason,
// is asked at every replace.
TEST(WindowsReplace, ARenameMissingOnceIsNotTriedAgainInTheRun) {
  struct Case {
    const char* name;
    unsigned long over_readers;
    const char* made;  // the calls of two replaces one after the other
  };
  const Case cases[] = {
      {"newer rename", kSuccess, "RR"},
      {"no newer rename", kInvalidParameter, "RMM"},
      {"newer rename refused for sharing", kSharingViolation, "RR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Answers answers;
    answers.over_readers = c.over_readers;
    bool no_newer_rename = false;
    ReplaceThrough(answers, no_newer_rename);
    ReplaceThrough(answers, no_newer_rename);
    EXPECT_EQ(answers.made, c.made);
  }
}

}  // namespace
}  // namespace platform

/*
 * Tries the newer rename, falls back to the older one, and turns the remaining failure into an
 * errno, probing the target where the code alone is ambiguous.
 */
#include "platform/windows_replace.h"

#include <cerrno>

#include "platform/platform.h"

namespace platform {

namespace {

bool RenameUnsupported(unsigned long failure) {
  return failure == win_error::kInvalidParameter || failure == win_error::kNotSupported ||
         failure == win_error::kInvalidFunction;
}

}  // namespace

int ReplaceThrough(ReplaceCalls& calls, bool& no_newer_rename) {
  // A remembered refusal is replayed as kNotSupported, so it takes the same fallback branch
  // without calling the newer rename.
  unsigned long failure = no_newer_rename ? win_error::kNotSupported : calls.RenameOverReaders();
  if (failure == win_error::kSuccess) return 0;
  if (RenameUnsupported(failure)) {
    no_newer_rename = true;
    failure = calls.MoveReplacing();
    if (failure == win_error::kSuccess) return 0;
  }
  // A folder in the way is refused as access denied; Linux tells it.
  if (calls.TargetIsFolder()) return EISDIR;
  if (failure != win_error::kAccessDenied) return calls.ErrnoOf(failure);
  // Access denied (5) followed by 32 here gives kInUse; 5 again gives EACCES.
  const unsigned long opened = calls.OpenTargetForDeleting();
  return opened == win_error::kSuccess || opened == win_error::kSharingViolation ? kInUse : EACCES;
}

}  // namespace platform

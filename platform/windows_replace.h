// How the Windows part replaces a file, as decisions over the calls that do
// it: the rename that works while others read the target, the older rename
// where the system has none, and what a refusal means. Written apart from
// the calls, so that it builds on every system and is tested with the calls
// played by a fake, the newer rename among them, which Wine does not have.
#pragma once

namespace platform {

// The Windows error codes that the decisions look at (winerror.h).
namespace win_error {
inline constexpr unsigned long kSuccess = 0;
inline constexpr unsigned long kInvalidFunction = 1;
inline constexpr unsigned long kAccessDenied = 5;
inline constexpr unsigned long kSharingViolation = 32;
inline constexpr unsigned long kNotSupported = 50;
inline constexpr unsigned long kInvalidParameter = 87;
}  // namespace win_error

// The calls of one replace of the target by the source; each answers a
// Windows error code, kSuccess when it did what it says.
class ReplaceCalls {
 public:
  // SetFileInformationByHandle with FileRenameInfoEx, POSIX semantics and
  // replace-if-exists: replaces a target that others hold open with delete
  // sharing (Windows 10 1809 and later, on NTFS).
  virtual unsigned long RenameOverReaders() = 0;
  // SetFileInformationByHandle with FileRenameInfo and ReplaceIfExists, the
  // rename of MoveFileExW with MOVEFILE_REPLACE_EXISTING: refused while any
  // handle to the target is open.
  virtual unsigned long MoveReplacing() = 0;
  // Opens the target for deleting, sharing all, and closes it again.
  virtual unsigned long OpenTargetForDeleting() = 0;
  virtual bool TargetIsFolder() = 0;
  // The errno that `failure` of a call on the target stands for.
  virtual int ErrnoOf(unsigned long failure) = 0;

 protected:
  ~ReplaceCalls() = default;
};

// Replaces the target by the source: 0, or the errno of the failure, kInUse
// when another program holds the target. The newer rename first; the older
// where the system or the file system has no such rename (older Windows,
// FAT, network shares, Wine). The older one refuses a held target as access
// denied: when the target opens for deleting, or is refused so for sharing,
// it is only held, and so in use. `no_newer_rename`, kept from one replace to
// the next of a run: set once the system refuses the newer rename as missing,
// after which only the older one is tried.
int ReplaceThrough(ReplaceCalls& calls, bool& no_newer_rename);

}  // namespace platform

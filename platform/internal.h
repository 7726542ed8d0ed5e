// What the parts of each system share: the calls that each system's part
// makes for common.cc, where the decisions above them are written once.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform::internal {

// ---- Errors (each system) ---------------------------------------------------

// The system's words for the error number `code` (never kInUse or
// kNotADiskFile): glibc's on every system.
std::string SystemReason(int code);

// ---- Folders (each system) --------------------------------------------------

// Makes the one folder `path`: 0, or the error number (EEXIST when something is
// there already).
int MakeOneDir(const std::string& path);
// True when `path` is a folder.
bool IsFolder(const std::string& path);

// ---- Leftover temporary files (each system) ---------------------------------

// A temporary file of an earlier run, opened so that it can be judged and
// removed.
struct Leftover {
  Handle handle = kNoHandle;
  long age_seconds = 0;  // since it was last written
};
// Opens the regular file `path` unless a writer holds it (see
// TemporaryFiles::CreateHeld), without following a link: false when it is
// held, gone, or not such a file.
bool OpenUnlessHeld(const std::string& path, Leftover& out);
// Removes the file `path` that `leftover` holds open, then closes it.
void RemoveAndClose(const std::string& path, Leftover& leftover);
// Closes it.
void Close(Leftover& leftover);
// True when the process `tag` (a ProcessTag of this system) has ended, or
// never was.
bool ProcessEnded(std::string_view tag);

// ---- Memory (each system) ---------------------------------------------------

// Grows the room `data` from MapRoom where it lies, or moves it without
// copying; null when the system cannot (then `data` is as it was), and throws
// std::bad_alloc when it can but there is no room.
char* GrowInPlace(char* data, std::size_t capacity, std::size_t bytes);

// ---- The process (each system) ----------------------------------------------

// The program's name as the system keeps it (perhaps as the path of its file),
// "" where it does not.
std::string KeptProgramName();
// What separates the parts of a path that main's argv[0] may hold, and the
// ending that a program's file name has and its name has not.
extern const char kArgvSeparators[];
extern const char kProgramSuffix[];

// ---- Shared helpers ---------------------------------------------------------

// The PathInfo of a look-up that failed with `code`: Missing when nothing is
// there, else Failed.
PathInfo FailedLookUp(int code);

// Eight hex digits of a short, stable digest of `text` (FNV-1a).
std::string HexDigest(std::string_view text);

}  // namespace platform::internal

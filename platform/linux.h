// The faster calls that Linux adds to POSIX, for posix.cc, which keeps the
// POSIX path beside each. Every one tells when it is not to be had here: on
// other systems, and in builds with PROTOGEN_PORTABLE defined, which take the
// POSIX paths alone so that they are tested on Linux too.
#pragma once

#include <cstddef>
#include <string>

namespace platform::linux_extras {

// A file without a name in the folder `dir` ("" for the current one), open for
// writing, or -1 with errno set; EOPNOTSUPP where there are none.
int OpenUnnamed(const std::string& dir);

// Gives the unnamed file `fd` the name `path`; false, with errno set, when that
// cannot be done (the name is taken, or descriptors cannot be linked).
// `by_proc`: set once linking the descriptor itself is refused for want of the
// right, after which its /proc name is linked instead.
bool LinkUnnamed(int fd, const std::string& path, bool& by_proc);

// Grows the mapping `data` of `capacity` bytes to `bytes` where it lies, or
// moves it without copying; null with errno set when that fails, and also,
// with errno EOPNOTSUPP, where mappings cannot be grown so.
void* GrowMapping(void* data, std::size_t capacity, std::size_t bytes);

// Asks for the mapping at `at` to be backed by huge pages, so that filling it
// takes one page fault per 2 MB instead of one per 4 KB; a hint.
void AskForHugePages(void* at, std::size_t bytes);

// The program's name as the C library keeps it (glibc, musl), or null.
const char* KeptProgramName();

// Appends what tells this boot and this process-id namespace from others
// (containers on one boot have their own).
void AppendBootAndNamespace(std::string& out);

}  // namespace platform::linux_extras

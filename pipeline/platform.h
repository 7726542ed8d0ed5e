// The calls of a run that differ between the systems it runs on, each with a
// POSIX path beside the faster one. A build with PROTOGEN_PORTABLE defined
// takes the POSIX path everywhere, so that it is tested on Linux too.
#pragma once

#include <string>
#include <string_view>

namespace pipeline::platform {

// The name the program was started under, for the names of its temporary
// files: the system's record of it where there is one, else the last part of
// `argv0` (main's argv[0], or null), else "protogen".
std::string ProgramName(const char* argv0);

// A short text that tells this system (its boot and its process-id namespace
// on Linux, otherwise its host) from others that may share a folder, so that
// a process id is only judged on the system that handed it out. Worked out
// anew on each call, from a few reads: callers keep it.
std::string InstanceId();

// A file without a name in the folder `dir`, open for writing, or -1 with
// errno set; EOPNOTSUPP where the system or the file system has none.
int OpenUnnamed(const std::string& dir);

// Gives the unnamed file `fd` the name `path`; false, with errno set, when
// that cannot be done (the name is taken, or descriptors cannot be linked).
// `by_proc` is the caller's record of the way that works here: set once
// linking the descriptor itself is refused for want of the right, after which
// its /proc name is linked instead.
bool LinkUnnamed(int fd, const std::string& path, bool& by_proc);

}  // namespace pipeline::platform

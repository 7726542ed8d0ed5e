// The calls of a run that differ between the systems it runs on, each with a
// POSIX path beside the faster one. A build with PROTOGEN_PORTABLE defined
// takes the POSIX path everywhere, so that it is tested on Linux too.
#pragma once

#include <string>
#include <string_view>

namespace pipeline::platform {

// The name the program was started under, for the names of its temporary
// files. Where the system does not keep it, main hands argv[0] over first.
void KeepProgramName(const char* argv0);
std::string_view ProgramName();

// A short text that tells this system (its boot and its process-id namespace
// on Linux, otherwise its host) from others that may share a folder, so that
// a process id is only judged on the system that handed it out.
const std::string& InstanceId();

// A file without a name in the folder `dir`, open for writing, or -1 with
// errno set; EOPNOTSUPP where the system or the file system has none.
int OpenUnnamed(const std::string& dir);

// Gives the unnamed file `fd` the name `path`; false, with errno set, when
// that cannot be done (the name is taken, or descriptors cannot be linked).
bool LinkUnnamed(int fd, const std::string& path);

}  // namespace pipeline::platform

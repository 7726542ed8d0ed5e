// Running the programs under strace, whose fault injection makes a chosen
// system call fail, return a chosen value or kill the process.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Finds strace on PATH and checks that it can trace here. Returns an empty
// text and sets `strace`, or says why the tests that need it are skipped.
std::string FindUsableStrace(std::string& strace);

// Runs strace with `args` in `cwd` (umask 022, no standard input). The
// traced program's standard output goes to `out` when given, else away, as
// does strace's own. Gives the exit status of strace, -1 when it did not
// exit, or kTimedOut when it and the program were killed after
// `timeout_seconds`.
constexpr int kTimedOut = -2;
int Strace(const std::string& strace, const std::filesystem::path& cwd, const std::vector<std::string>& args,
           const std::filesystem::path& out = {}, int timeout_seconds = 300);

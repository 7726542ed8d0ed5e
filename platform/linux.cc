#include "platform/linux.h"

#ifndef _WIN32

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

// What each system offers; the build's feature tests define the names of
// functions, the macros tell the rest.
#if !defined(PROTOGEN_PORTABLE) && defined(O_TMPFILE) && defined(AT_EMPTY_PATH)
#define PROTOGEN_UNNAMED_FILES 1  // open(O_TMPFILE), then linkat
#endif
#if defined(MREMAP_MAYMOVE) && !defined(PROTOGEN_PORTABLE)
#define PROTOGEN_GROW_IN_PLACE 1
#endif
#if defined(MADV_HUGEPAGE) && !defined(PROTOGEN_PORTABLE)
#define PROTOGEN_HUGE_PAGES 1
#endif
#if defined(PROTOGEN_PORTABLE)
#undef PROTOGEN_HAVE_PROGRAM_INVOCATION_SHORT_NAME
#endif
#if defined(PROTOGEN_HAVE_PROGRAM_INVOCATION_SHORT_NAME)
#include <errno.h>  // program_invocation_short_name (glibc, musl)
#endif

namespace platform::linux_extras {

int OpenUnnamed([[maybe_unused]] const std::string& dir) {
#ifdef PROTOGEN_UNNAMED_FILES
  return ::open(dir.empty() ? "." : dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
#else
  errno = EOPNOTSUPP;
  return -1;
#endif
}

bool LinkUnnamed([[maybe_unused]] int fd, [[maybe_unused]] const std::string& path,
                 [[maybe_unused]] bool& by_proc) {
#ifdef PROTOGEN_UNNAMED_FILES
  // Linking a descriptor by itself needs CAP_DAC_READ_SEARCH; its /proc name
  // works for everyone where /proc is mounted. Once the first fails for want
  // of the capability, the second is used from then on.
  if (!by_proc) {
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT) return false;
    by_proc = true;
  }
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
#else
  errno = EOPNOTSUPP;
  return false;
#endif
}

void* GrowMapping([[maybe_unused]] void* data, [[maybe_unused]] std::size_t capacity,
                  [[maybe_unused]] std::size_t bytes) {
#ifdef PROTOGEN_GROW_IN_PLACE
  void* p = ::mremap(data, capacity, bytes, MREMAP_MAYMOVE);
  return p == MAP_FAILED ? nullptr : p;
#else
  errno = EOPNOTSUPP;
  return nullptr;
#endif
}

void AskForHugePages([[maybe_unused]] void* at, [[maybe_unused]] std::size_t bytes) {
#ifdef PROTOGEN_HUGE_PAGES
  ::madvise(at, bytes, MADV_HUGEPAGE);
#endif
}

const char* KeptProgramName() {
#if defined(PROTOGEN_HAVE_PROGRAM_INVOCATION_SHORT_NAME)
  return program_invocation_short_name;
#else
  return nullptr;
#endif
}

#ifndef PROTOGEN_PORTABLE
namespace {

// Appends what the file at `path` holds, up to 256 bytes.
void AppendFileText(std::string& out, const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[256];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
}

// Appends where the link at `path` points.
void AppendLinkText(std::string& out, const char* path) {
  char buf[256];
  const ssize_t n = ::readlink(path, buf, sizeof buf);
  if (n > 0) out.append(buf, static_cast<std::size_t>(n));
}

}  // namespace
#endif

void AppendBootAndNamespace([[maybe_unused]] std::string& out) {
#ifndef PROTOGEN_PORTABLE
  AppendFileText(out, "/proc/sys/kernel/random/boot_id");
  AppendLinkText(out, "/proc/self/ns/pid");
#endif
}

}  // namespace platform::linux_extras

#endif  // !_WIN32

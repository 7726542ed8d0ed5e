#include "pipeline/platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

// What each system offers; the build's feature tests define the names of
// functions, the macros tell the rest.
#if !defined(PROTOGEN_PORTABLE) && defined(O_TMPFILE) && defined(AT_EMPTY_PATH)
#define PROTOGEN_UNNAMED_FILES 1  // Linux: open(O_TMPFILE), then linkat
#endif
#if defined(PROTOGEN_PORTABLE)
#undef PROTOGEN_HAVE_PROGRAM_INVOCATION_SHORT_NAME
#undef PROTOGEN_HAVE_GETPROGNAME
#endif
#if defined(PROTOGEN_HAVE_PROGRAM_INVOCATION_SHORT_NAME)
#include <errno.h>  // program_invocation_short_name (glibc, musl)
#endif
#if defined(PROTOGEN_HAVE_GETPROGNAME)
#include <stdlib.h>  // getprogname (macOS, the BSDs)
#endif

namespace pipeline::platform {
namespace {

// FNV-1a: a short, stable digest of the texts that tell a system apart.
std::uint32_t Digest(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (unsigned char c : text) h = (h ^ c) * 16777619u;
  return h;
}

// Appends what the file at `path` holds, up to 256 bytes.
void AppendFileText([[maybe_unused]] std::string& out, [[maybe_unused]] const char* path) {
#ifndef PROTOGEN_PORTABLE
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  char buf[256];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  if (n > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
#endif
}

// Appends where the link at `path` points.
void AppendLinkText([[maybe_unused]] std::string& out, [[maybe_unused]] const char* path) {
#ifndef PROTOGEN_PORTABLE
  char buf[256];
  const ssize_t n = ::readlink(path, buf, sizeof buf);
  if (n > 0) out.append(buf, static_cast<std::size_t>(n));
#endif
}

}  // namespace

std::string ProgramName([[maybe_unused]] const char* argv0) {
#if defined(PROTOGEN_HAVE_PROGRAM_INVOCATION_SHORT_NAME)
  if (program_invocation_short_name != nullptr && *program_invocation_short_name != '\0') {
    return program_invocation_short_name;
  }
#elif defined(PROTOGEN_HAVE_GETPROGNAME)
  if (const char* name = ::getprogname(); name != nullptr && *name != '\0') return name;
#endif
  std::string_view name = argv0 != nullptr ? argv0 : "";
  const std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return std::string(name.empty() ? "protogen" : name);
}

std::string InstanceId() {
  std::string who;
  // Linux: the boot, and the process-id namespace (containers on one boot
  // have their own); with the host's name, which stands for the system
  // alone in portable builds.
  AppendFileText(who, "/proc/sys/kernel/random/boot_id");
  AppendLinkText(who, "/proc/self/ns/pid");
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) == 0) who += host;
  static constexpr char kHex[] = "0123456789abcdef";
  std::uint32_t h = Digest(who);
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, h >>= 4) text[static_cast<std::size_t>(i)] = kHex[h & 15];
  return text;
}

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

}  // namespace pipeline::platform

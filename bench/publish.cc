// The cost of putting many new small files in place, one way or another, as
// the save step of a run does for a fresh output folder:
//
//   publish WAY FILES BYTES DIR
//
// writes FILES files of BYTES each into DIR (made if missing; the files must
// not exist yet), each after the status query a save makes first. WAY is
//   unnamed        an unnamed file (O_TMPFILE) linked in by its descriptor (AT_EMPTY_PATH)
//   unnamed-proc   the same, linked by its /proc/self/fd name
//   named          a temporary file beside the target, renamed over it
//   direct         created under its own name and written there (not crash-safe: the floor)
// Run it under hyperfine with a --prepare that removes DIR.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool WriteWhole(int fd, const std::string& data) {
  return fd >= 0 && ::write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: publish unnamed|unnamed-proc|named|direct FILES BYTES DIR\n");
    return 2;
  }
  const std::string way = argv[1];
  const int files = std::atoi(argv[2]);
  const std::string data(static_cast<std::size_t>(std::atol(argv[3])), 'x');
  const std::string dir = argv[4];
  ::mkdir(dir.c_str(), 0777);
  for (int i = 0; i < files; ++i) {
    const std::string path = dir + "/f" + std::to_string(i) + ".java";
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) {
      std::fprintf(stderr, "%s exists\n", path.c_str());
      return 1;
    }
    bool ok = false;
    if (way == "unnamed" || way == "unnamed-proc") {
      const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
      if (WriteWhole(fd, data)) {
        if (way == "unnamed") {
          ok = ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
        } else {
          const std::string proc = "/proc/self/fd/" + std::to_string(fd);
          ok = ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
        }
      }
      ok = ::close(fd) == 0 && ok;
    } else if (way == "named") {
      const std::string tmp = dir + "/.publish-" + std::to_string(::getpid()) + "-" + std::to_string(i) + ".tmp";
      const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      ok = WriteWhole(fd, data);
      ok = ::close(fd) == 0 && ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    } else if (way == "direct") {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      ok = WriteWhole(fd, data);
      ok = ::close(fd) == 0 && ok;
    } else {
      std::fprintf(stderr, "unknown way %s\n", way.c_str());
      return 2;
    }
    if (!ok) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
  }
  return 0;
}

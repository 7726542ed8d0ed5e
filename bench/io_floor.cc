// The least a run can cost on this machine: the same file-system work as one
// of the programs, without parsing or formatting. Run from a workload folder:
//
//   io_floor OUTPUT_SHARE CONSOLE_SHARE
//
// For every *.proto of ./Protol, in listing order, it opens the file, reads it
// whole after asking its size, looks at each byte once, creates
// ./floor_out/<name> and writes OUTPUT_SHARE times the input's size to it in
// one write, then writes CONSOLE_SHARE times the input's size to standard
// output. The shares are those of a real run (output bytes and console bytes
// over input bytes); ./floor_out must not exist beforehand.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: io_floor OUTPUT_SHARE CONSOLE_SHARE\n");
    return 2;
  }
  const double output_share = std::atof(argv[1]);
  const double console_share = std::atof(argv[2]);
  std::vector<std::string> names;
  DIR* dir = ::opendir("Protol");
  if (dir == nullptr) {
    std::perror("Protol");
    return 1;
  }
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() > 6 && name.compare(name.size() - 6, 6, ".proto") == 0) names.push_back(name);
  }
  ::closedir(dir);
  if (::mkdir("floor_out", 0777) != 0) {
    std::perror("floor_out");
    return 1;
  }
  std::string text;
  std::string console;
  unsigned long lines = 0;
  for (const std::string& name : names) {
    const std::string in = "Protol/" + name;
    int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0) return 1;
    const auto size = static_cast<std::size_t>(st.st_size);
    text.resize(size);
    if (::read(fd, text.data(), size) != static_cast<ssize_t>(size)) return 1;
    ::close(fd);
    for (char c : text) lines += c == '\n';
    const std::string out = "floor_out/" + name;
    fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return 1;
    const auto out_size = static_cast<std::size_t>(static_cast<double>(size) * output_share);
    text.resize(std::max(out_size, size));
    if (::write(fd, text.data(), out_size) != static_cast<ssize_t>(out_size)) return 1;
    ::close(fd);
    console.assign(static_cast<std::size_t>(static_cast<double>(size) * console_share), 'x');
    if (::write(STDOUT_FILENO, console.data(), console.size()) < 0) return 1;
  }
  // The count decides the status, so the byte scan cannot be dropped.
  return lines > 0 || names.empty() ? 0 : 1;
}

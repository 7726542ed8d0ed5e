// Saving the output files of a run, each whole and each only when it changed.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pipeline {

// Writes output files so that each appears under its name only whole, even
// when the process is killed mid-save. What it learns from one save serves
// the next: the folder of the last path, the folders already swept and
// whether they held files then, the names of its temporary files. The run owns
// one Saver for all its saves; a test takes a fresh one per case.
class Saver {
 public:
  // `argv0`, main's argv[0] or null, names the program where the system does
  // not keep its name (see platform::ProgramName).
  explicit Saver(const char* argv0 = nullptr);
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  // Writes `pieces`, in order (one gathered write), as the whole file `path`
  // (mode 0644, umask applies).
  // - A file already there with exactly these bytes is left as it is: no
  //   write, no rename, the same inode, mode, owner, links and times. Its
  //   size is compared first, and its bytes only when the size matches; any
  //   failure while comparing falls through to the save below.
  // - A new file is written unnamed in the target's folder and linked in
  //   when complete.
  // - An existing target is replaced through a temporary file beside it,
  //   ".<program>-<system>-<pid>-<n>.tmp", that is then renamed over it; the
  //   target keeps its permission bits. A link at the target is written
  //   through when it leads to a file; a link that leads nowhere is replaced
  //   by the file, which is never created elsewhere.
  // A failed write leaves the target as it was and no new file behind. The
  // first save into a folder removes the temporary files that killed runs of
  // the same program left there. On failure `failed_errno`, when given,
  // receives the error number; the text reads "op path: reason".
  std::string Write(const std::string& path, std::span<const std::string_view> pieces,
                    int* failed_errno = nullptr);

 private:
  struct TempName;
  const std::string& FolderOf(const std::string& path);
  const std::string& Instance();
  bool ParseTempName(std::string_view name, TempName& out);
  void RemoveIfAbandoned(int dir, const char* name, const TempName& temp);
  bool SweepOnce(const std::string& dir);
  bool HoldsPieces(const std::string& path, std::span<const std::string_view> pieces,
                   std::size_t size);

  const std::string temp_prefix_;  // ".<program>-"
  std::string instance_;           // platform::InstanceId(), once it is needed
  std::string stem_;               // of this process's temporary names, once one is needed
  unsigned serial_ = 0;            // of the next temporary name
  std::string folder_;             // of the last path saved
  bool link_by_proc_ = false;      // see platform::LinkUnnamed
  std::unordered_map<std::string, bool> swept_;  // whether each folder held entries
  // The entry of the folder swept last, where nearly every save goes; null
  // before the first sweep. Entries of the map stay where they are.
  const std::pair<const std::string, bool>* last_swept_ = nullptr;
  std::unique_ptr<char[]> old_bytes_;  // room for comparing, once a file is compared
};

}  // namespace pipeline

// Saving the output files of a run, each whole and each only when it changed.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pipeline/patience.h"
#include "pipeline/system.h"

namespace pipeline {


// Writes output files through a System so that each appears under its name
// only whole, even when the process is killed mid-save. What it learns from
// one save serves the next: the folder of the last path, the folders already
// swept and whether they held files then, the names of its temporary files.
// The run owns one Saver for all its saves; a test takes a fresh one per case.
class Saver {
 public:
  // `waits`: the run's (see Waits), or null for the Saver's own.
  explicit Saver(System& system, Waits* waits = nullptr);
  Saver(const Saver&) = delete;
  Saver& operator=(const Saver&) = delete;

  // Writes `pieces`, in order (one gathered write), as the whole file `path`
  // (mode 0644, umask applies), in one of three ways:
  // - Unchanged: a file already there with exactly these bytes is left as it
  //   is: no write, no rename, the same inode, mode, owner, links and times.
  //   Its size is compared first, and its bytes only when the size matches;
  //   any failure while comparing falls through to a replace.
  // - A new file is written unnamed in the target's folder and linked in when
  //   complete, where the system has such files.
  // - Replace: an existing target, or a new one where the system has no
  //   unnamed files, is written to a temporary file beside it,
  //   TempFileName(...), that is then renamed over it; the target keeps its
  //   permission bits. A target that its user may not write (read-only) is
  //   not replaced: that fails as an open for writing would. A link at the
  //   target is written through when it leads to a file; a link that leads
  //   nowhere is replaced by the file, which is never created elsewhere.
  // A file that another program holds open is waited for a few seconds (see
  // Patience) and fails only when it is still held then. A failed write
  // leaves the target as it was and no new file behind. The first save into
  // a folder removes the temporary files that killed runs of the same program
  // left there. The error of a failure names `path`.
  Error Write(const std::string& path, std::span<const std::string_view> pieces);

  // The name of the temporary file number `serial` of the process `process`
  // (a ProcessTag) of the program `program` on the system `system` (an
  // InstanceId): ".<program>-<system>-<process>-<serial>.tmp", which a later
  // run of the same program tells for its own.
  static std::string TempFileName(std::string_view program, std::string_view system, std::string_view process,
                                  unsigned serial);

 private:
  struct TempName;
  // The three ways of saving.
  bool Unchanged(const std::string& target, std::size_t size, std::span<const std::string_view> pieces,
                 Patience& patience, Error& held);
  Unnamed WriteNewFile(const std::string& path, const std::string& folder, std::span<const std::string_view> pieces);
  Error ReplaceThroughTemporaryFile(const std::string& target, const PathInfo& found,
                                    std::span<const std::string_view> pieces, Patience& patience);

  const std::string& FolderOf(const std::string& path);
  const std::string& Instance();
  const std::string& Tag();
  bool ParseTempName(std::string_view name, TempName& out);
  bool SweepOnce(const std::string& dir);
  void RemoveIfAbandoned(const std::string& path, bool here, std::string_view process);

  System& system_;
  std::unique_ptr<Waits> own_waits_;  // where no run's are given
  Waits& waits_;
  const std::string program_;      // the program's name, which its temporary names carry
  std::string instance_;           // system_.InstanceId(), once it is needed
  std::string tag_;                // system_.ProcessTag(), once it is needed
  unsigned serial_ = 0;            // of the next temporary name
  std::string folder_;             // of the last path saved
  std::string temp_path_;          // a temporary file's path to remove, in the same room
  std::unordered_map<std::string, bool> swept_;  // whether each folder held entries
  // The entry of the folder swept last, where nearly every save goes; null
  // before the first sweep. Entries of the map stay where they are.
  const std::pair<const std::string, bool>* last_swept_ = nullptr;
  std::unique_ptr<char[]> old_bytes_;  // room for comparing, once a file is compared
};

}  // namespace pipeline

// The fake held to the real system: one table of cases, each a series of
// calls whose outcomes it writes down, run against MemorySystem and against
// PlatformSystem in a real folder of each kind of file system this machine
// has (tmpfs, the temporary folder's, and PROTOGEN_SCRATCH's where that is
// set, as tests/fuse sets it to a FUSE mount). The tests that run the save
// and the read loop in memory are only as good as the fake: where it and a
// disk differ, the case fails and shows what differs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "pipeline/host.h"
#include "pipeline/memory_system.h"

namespace fs = std::filesystem;

namespace pipeline {
namespace {

// What another program holds until it goes.
class Held {
 public:
  // Virtual because holders are deleted through unique_ptr<Held>: the derived destructor is what
  // lets the file go.
  virtual ~Held() = default;
};

// One system to run the cases on: the System, the folder where each case
// works, and what other programs do to the files there meanwhile.
class Side {
 public:
  virtual ~Side() = default;
  virtual System& system() = 0;
  // The path of `name` in the case's folder.
  std::string At(std::string_view name) const { return folder_ + std::string(name); }
  // `text` with the case's folder taken out of its paths.
  std::string Relative(std::string text) const {
    // Erases one occurrence at a time until none is left, so folder_ must not be empty: find("")
    // would match forever. With it, "box/none" in memory and
    // "/tmp/protogen-conformance-ab12cd/none" on disk both come out as "none", and error texts can
    // be compared.
    for (std::size_t at; (at = text.find(folder_)) != std::string::npos;) text.erase(at, folder_.size());
    return text;
  }
  // Another program writes the file `name` with `bytes` and gives it `mode`.
  virtual void Make(std::string_view name, std::string_view bytes, unsigned mode = 0644) = 0;
  virtual void MakeFolder(std::string_view name) = 0;
  // `target` is stored as given and is not put through At(), so a relative target is resolved from
  // the folder that holds the link.
  virtual void MakeLink(std::string_view name, std::string_view target) = 0;
  // Another program writes `bytes` into the existing file `name`, in place.
  virtual void Change(std::string_view name, std::string_view bytes) = 0;
  // The file `name` was last written `seconds` ago.
  virtual void Age(std::string_view name, long seconds) = 0;
  // Another process of this system makes the temporary file `name` and holds
  // it (System::CreateHeld), until the result goes.
  virtual std::unique_ptr<Held> HoldElsewhere(std::string_view name) = 0;
  virtual void SetUmask(unsigned mask) = 0;

 protected:
  std::string folder_;  // ends in '/'
};

// The fake's side. Its two switches copy the conditions of the real run it is compared with; a
// wrong setting would show up as a difference between the systems.
class MemorySide final : public Side {
 public:
  explicit MemorySide(bool unnamed_files) {
    folder_ = "box/";
    memory_.AddFolder("box");
    memory_.unnamed_files = unnamed_files;
    // On a disk root passes permission checks that stop other users, so the fake has to know who
    // runs the test, or the read-only case would differ when run as root.
    memory_.as_root = geteuid() == 0;
  }
  System& system() override { return memory_; }
  void Make(std::string_view name, std::string_view bytes, unsigned mode) override {
    memory_.AddFile(At(name), bytes, mode);
  }
  void MakeFolder(std::string_view name) override { memory_.AddFolder(At(name)); }
  void MakeLink(std::string_view name, std::string_view target) override { memory_.AddLink(At(name), target); }
  void Change(std::string_view name, std::string_view bytes) override { memory_.Change(At(name), bytes); }
  void Age(std::string_view name, long seconds) override { memory_.SetAge(At(name), seconds); }
  // No second process here: an OpenFile made by the same MemorySystem plays the other program, and
  // the hold lasts as long as the returned holder keeps it.
  std::unique_ptr<Held> HoldElsewhere(std::string_view name) override {
    struct Holder : Held {
      OpenFile file;
    };
    auto holder = std::make_unique<Holder>();
    // An Error converts to true when a call failed, so false means that the file was created.
    EXPECT_FALSE(memory_.CreateHeld(At(name), holder->file));
    return holder;
  }
  void SetUmask(unsigned mask) override { memory_.umask = mask; }

 private:
  MemorySystem memory_;
};

// Works in a fresh folder that it removes again, and changes the umask of the whole process while
// it lives. Two of these should therefore not overlap.
class DiskSide final : public Side {
 public:
  explicit DiskSide(const fs::path& base) {
    // mkdtemp writes the name it chose over the X's in place, so root_ is taken from this string
    // after the call.
    std::string templ = (base / "protogen-conformance-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "no folder in " << base;
    root_ = templ;
    folder_ = root_.string() + "/";
    // Starts from a known mask whatever the shell had set: a folder made by MakeFolder, for
    // example, gets 0777 less 022, that is 0755.
    old_umask_ = ::umask(022);
  }
  ~DiskSide() override {
    ::umask(old_umask_);
    // The overloads that take an error_code report failure through it; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    fs::permissions(root_, fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }
  System& system() override { return platform_; }
  void Make(std::string_view name, std::string_view bytes, unsigned mode) override {
    // The temporary stream is closed at the end of this statement, so the bytes are written out
    // before the mode changes. Setting the mode afterwards gives exactly the bits asked for,
    // untouched by the umask, and lets a file of mode 0444 or 0000 be filled first.
    std::ofstream(At(name), std::ios::binary) << bytes;
    fs::permissions(At(name), static_cast<fs::perms>(mode));
  }
  void MakeFolder(std::string_view name) override { fs::create_directories(At(name)); }
  void MakeLink(std::string_view name, std::string_view target) override { fs::create_symlink(target, At(name)); }
  void Change(std::string_view name, std::string_view bytes) override {
    // Without O_CREAT the file must already exist, and it stays the same file: a reader that
    // opened it earlier sees the new bytes. Replacing it by a rename would leave that reader with
    // the old ones.
    const int fd = ::open(At(name).c_str(), O_WRONLY | O_TRUNC);
    // A failed ASSERT returns from this function only; the case that called it goes on.
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }
  void Age(std::string_view name, long seconds) override {
    // utimensat takes the access time first and the modification time second; both are set to now
    // less `seconds`.
    timespec times[2];
    ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &times[0]), 0);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    // AT_SYMLINK_NOFOLLOW dates a link itself rather than the file it points to.
    ASSERT_EQ(utimensat(AT_FDCWD, At(name).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
  // Forks a child that creates and holds the file. Two pipes keep the processes in step: over
  // `ready` the child reports one byte, 'y' or 'n', and on `release` it waits for end of file,
  // which comes when the parent closes its write end.
  std::unique_ptr<Held> HoldElsewhere(std::string_view name) override {
    struct Holder : Held {
      pid_t pid = -1;
      int release = -1;
      // The order matters: the child leaves its read loop only once the pipe is closed, so waiting
      // first would hang. Waiting at all means that the child is gone, and its hold with it,
      // before the caller's next step looks at the file.
      ~Holder() override {
        if (release >= 0) ::close(release);  // the child's read ends: it lets go and exits
        if (pid > 0) ::waitpid(pid, nullptr, 0);
      }
    };
    // Made before anything can fail: with both members still -1, the destructor closes nothing and
    // waits for nothing on the early return.
    auto holder = std::make_unique<Holder>();
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) {
      ADD_FAILURE() << "no pipe";
      return holder;
    }
    const std::string path = At(name);
    holder->pid = ::fork();
    // The child first closes the pipe ends it does not use. Keeping its copy of release[1] would
    // make it a writer of the pipe it waits on, and its read would never see end of file.
    if (holder->pid == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      PlatformSystem other;
      OpenFile file;
      const char ok = other.CreateHeld(path, file) ? 'n' : 'y';
      if (::write(ready[1], &ok, 1) != 1) _exit(1);
      char ignored;
      // Nothing is ever sent on this pipe, so the read blocks until the write end closes. That
      // also happens if the parent dies, so the child does not outlive it for long.
      while (::read(release[0], &ignored, 1) > 0) {
      }
      // _exit skips destructors and exit handlers, so the child neither removes the parent's
      // folder nor finishes the test run a second time. The kernel closes its descriptors.
      _exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    // From here on the holder's destructor is what closes the write end.
    holder->release = release[1];
    char ok = 'n';
    // Blocks until the child has reported, so the hold is in place when this function returns. If
    // the child died before reporting, or the fork failed, the parent's own write end is already
    // closed and the read returns 0, which counts as a failure.
    if (::read(ready[0], &ok, 1) != 1 || ok != 'y') ADD_FAILURE() << "the other process could not hold " << path;
    ::close(ready[0]);
    return holder;
  }
  // Applies to the whole process; the destructor puts back the mask found at the start.
  void SetUmask(unsigned mask) override { ::umask(static_cast<mode_t>(mask)); }

 private:
  PlatformSystem platform_;
  fs::path root_;
  mode_t old_umask_;
};

// ---- How outcomes are written down ---------------------------------------------

std::string Octal(unsigned mode) {
  // Room for seven digits and the terminator. Permission bits take four: 022 gives "0022", 0600
  // gives "0600".
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

// Paths are made relative because the two sides work in different folders, and the same error
// would otherwise read differently.
std::string Show(const Side& side, const Error& error) {
  return error ? side.Relative(Describe(error)) : std::string("ok");
}

// Missing and Failed carry their reason, so the same kind for a different cause still counts as a
// difference. A folder's size is left out, since it depends on the file system.
std::string Show(const PathInfo& info) {
  switch (info.kind) {
    case PathInfo::Kind::Missing: return "missing (" + Reason(info.error) + ")";
    case PathInfo::Kind::Failed: return "failed (" + Reason(info.error) + ")";
    case PathInfo::Kind::Regular:
      return "file of " + std::to_string(info.size) + " bytes, " + Octal(info.mode);
    case PathInfo::Kind::Link: return "link";
    case PathInfo::Kind::Folder: return "folder, " + Octal(info.mode);
    case PathInfo::Kind::Other: return "other";
  }
  // Reached only if `kind` holds none of the enumerators.
  return "?";
}

std::string Show(PathState state) {
  return state == PathState::Exists ? "exists" : state == PathState::Missing ? "missing" : "unknown";
}

// The bytes of the file `name` as a reader of the side gets them, or what
// kept them from it.
std::string BytesOf(Side& side, std::string_view name) {
  // Reads in pieces of up to 256 bytes until a read gives none. The quotes set contents apart from
  // error texts: an empty file comes back as a pair of quotes, not as an empty string.
  OpenFile file;
  if (Error error = side.system().OpenForRead(side.At(name), file)) return Show(side, error);
  std::string bytes;
  char buffer[256];
  for (;;) {
    std::size_t got = 0;
    if (Error error = ReadSome(side.system(), file, buffer, sizeof buffer, got)) return Show(side, error);
    if (got == 0) return "\"" + bytes + "\"";
    bytes.append(buffer, got);
  }
}

// A leftover as the sweep finds it: held, or its age, roughly.
std::string Leftover(Side& side, std::string_view name) {
  OpenFile file;
  long age = -1;
  if (!side.system().OpenLeftover(side.At(name), file, age)) return "not opened";
  // The ranges allow for the time that passes between writing a file and looking at it. Ages of 0
  // s in memory and 1 s on a slow disk give the same line; other ages are printed exactly.
  if (age >= 0 && age <= 2) return "opened, just written";
  if (age >= 7200 && age <= 7202) return "opened, two hours old";
  return "opened, " + std::to_string(age) + " s old";
}

// A case makes no checks of its own. It appends lines to the vector, and the test compares those
// of the two sides, so a line must not hold anything that varies between runs, such as a full path
// or an exact time.
struct Case {
  std::string name;
  std::function<void(Side&, std::vector<std::string>&)> run;  // writes down each outcome
};

// The cases state no expected results: what the disk does is the expectation. Each gets a new,
// empty folder, so names may recur from case to case.
std::vector<Case> Cases() {
  return {
      {"a look-up tells a missing name from one that cannot be looked up",
       [](Side& s, std::vector<std::string>& out) {
         s.Make("file", "12345");
         s.MakeFolder("folder");
         // The link dangles, so a look-up that followed it would say missing instead of link. In
         // the list below, "file/below" passes through a regular file and "none/below" through a
         // missing folder, which POSIX reports as different errors.
         s.MakeLink("link", "nowhere");
         System& sys = s.system();
         for (const char* name : {"none", "file", "folder", "link", "file/below", "none/below", "folder/none"}) {
           out.push_back(std::string(name) + ": " + Show(sys.LookUp(s.At(name))) + "; probe " +
                         Show(sys.Probe(s.At(name))));
         }
       }},
      {"a listing holds every name but . and .., and says why it failed",
       [](Side& s, std::vector<std::string>& out) {
         s.Make("b.proto", "");
         s.Make(".hidden", "");
         s.MakeFolder("sub.proto");
         s.MakeLink("link.proto", "b.proto");
         s.Make("sub.proto/inner", "");
         const Listing listing = s.system().List(s.At(""));
         // Folders list their names in no fixed order, so they are sorted before being joined.
         // "inner" lies a level down and would show here if the listing went into subfolders.
         std::set<std::string> names(listing.names.begin(), listing.names.end());
         std::string all = Show(s, listing.error) + ":";
         for (const std::string& name : names) all += " " + name;
         out.push_back(all);
         out.push_back("missing: " + Show(s, s.system().List(s.At("none")).error));
         out.push_back("a file: " + Show(s, s.system().List(s.At("b.proto")).error));
       }},
      {"reads give the bytes, then nothing at the end, as often as asked",
       [](Side& s, std::vector<std::string>& out) {
         s.Make("ten", "0123456789");
         System& sys = s.system();
         OpenFile file;
         out.push_back("open: " + Show(s, sys.OpenForRead(s.At("ten"), file)));
         std::size_t size = 0;
         out.push_back(sys.IsRegular(file, size) ? "regular, " + std::to_string(size) : "not regular");
         char buffer[64];
         for (std::size_t ask : {4u, 0u, 100u, 100u, 1u}) {
           // Starts at a value that none of these reads can give, so a call that left `got` unset
           // would show as 99.
           std::size_t got = 99;
           const Error error = ReadSome(sys, file, buffer, ask, got);
           out.push_back("read " + std::to_string(ask) + ": " + Show(s, error) + ", " + std::to_string(got) + " " +
                         std::string(buffer, error ? 0 : got));
         }
         out.push_back("close: " + Show(s, file.Close()));
         out.push_back("close again: " + Show(s, file.Close()));
         // Linux opens a folder for reading and refuses only the read, so the steps are written
         // down one by one: the fake must fail at the same step, not just fail somewhere.
         s.MakeFolder("dir");
         OpenFile folder;
         out.push_back("open a folder: " + Show(s, sys.OpenForRead(s.At("dir"), folder)));
         out.push_back(sys.IsRegular(folder, size) ? "regular" : "not regular");
         std::size_t got = 0;
         out.push_back("read it: " + Show(s, ReadSome(sys, folder, buffer, sizeof buffer, got)));
         OpenFile missing;
         out.push_back("open a missing file: " + Show(s, sys.OpenForRead(s.At("none"), missing)));
         out.push_back(missing.ok() ? "open" : "not open");
       }},
      {"a file changed after its look-up reads as it is now",
       [](Side& s, std::vector<std::string>& out) {
         // The file is 17 bytes when looked up and then becomes 46, 10 or 0 bytes long: longer,
         // shorter and empty. A reader that trusted the first size would cut the text short or
         // expect bytes that are gone.
         for (const char* now : {"message Grown { int32 to_a_longer_text = 1; }\n", "enum S {}\n", ""}) {
           s.Make("f", "message First {}\n");
           System& sys = s.system();
           OpenFile file;
           sys.OpenForRead(s.At("f"), file);
           std::size_t size = 0;
           sys.IsRegular(file, size);
           // Comes after the open and the size check on purpose: `file` must already be open on
           // the old text when the bytes change.
           s.Change("f", now);
           const std::string line = "looked up " + std::to_string(size) + ", then " + Show(sys.LookUp(s.At("f")));
           out.push_back(line + ", reads " + BytesOf(s, "f"));
           // And the read loop of the schemas, from that open file.
           const schema::ParseResult parsed = ReadAndParse(sys, file);
           out.push_back(parsed.ok() ? "parsed " + std::to_string(parsed.file->source().size()) + " bytes"
                                     : parsed.error);
         }
       }},
      {"a rename replaces a file whole, and fails as the names say",
       [](Side& s, std::vector<std::string>& out) {
         System& sys = s.system();
         // Both texts are 9 bytes long, so the size cannot tell them apart, but the modes can: a
         // rename brings the source's 0644 along, where copying the bytes into the target would
         // keep 0600.
         s.Make("target", "old bytes", 0600);
         s.Make("new", "new bytes");
         out.push_back("over a file: " + Show(s, sys.Replace(s.At("new"), s.At("target"))));
         const std::string line = "target " + BytesOf(s, "target");
         out.push_back(line + ", " + Show(sys.LookUp(s.At("target"))));
         out.push_back("source " + Show(sys.LookUp(s.At("new"))));
         s.MakeFolder("folder");
         s.Make("other", "x");
         // "other" is the source here, in the missing-folder call and in the link call, so the
         // failed calls must leave it in place for the last one to have something to move.
         out.push_back("over a folder: " + Show(s, sys.Replace(s.At("other"), s.At("folder"))));
         out.push_back("from nothing: " + Show(s, sys.Replace(s.At("none"), s.At("target"))));
         out.push_back("into no folder: " + Show(s, sys.Replace(s.At("other"), s.At("none/x"))));
         s.MakeLink("link", "nowhere");
         // A POSIX rename replaces the link itself and does not follow it, which the look-up of
         // "link" afterwards brings out.
         out.push_back("over a link: " + Show(s, sys.Replace(s.At("other"), s.At("link"))));
         out.push_back("link now " + Show(sys.LookUp(s.At("link"))));
       }},
      {"a held temporary file is left alone by another process until let go",
       [](Side& s, std::vector<std::string>& out) {
         System& sys = s.system();
         OpenFile file;
         out.push_back("create: " + Show(s, sys.CreateHeld(s.At(".t1.tmp"), file)));
         OpenFile again;
         // The name is taken and still held by `file`. The next line shows whether the failed call
         // left `again` unopened.
         out.push_back("create it again: " + Show(s, sys.CreateHeld(s.At(".t1.tmp"), again)));
         out.push_back(again.ok() ? "open" : "not open");
         OpenFile nowhere;
         out.push_back("create in no folder: " + Show(s, sys.CreateHeld(s.At("none/.t.tmp"), nowhere)));
         // The empty piece in the middle must neither end the write nor fail it; the file should
         // read "half written".
         const std::string_view pieces[] = {"half ", "", "written"};
         out.push_back("write: " + Show(s, sys.WriteAll(file, pieces)));
         out.push_back("close: " + Show(s, file.Close()));
         out.push_back(".t1.tmp " + BytesOf(s, ".t1.tmp"));
         {
           // The inner block bounds the hold: at its closing brace the other process lets go, and
           // the same question is then asked about the same file.
           const std::unique_ptr<Held> held = s.HoldElsewhere(".t2.tmp");
           out.push_back("held elsewhere: " + Leftover(s, ".t2.tmp"));
         }
         out.push_back("let go: " + Leftover(s, ".t2.tmp"));
         OpenFile leftover;
         long age = 0;
         // The file is removed while open, and the lines after it write down both whether the name
         // is gone and whether the OpenFile still counts as open.
         if (sys.OpenLeftover(s.At(".t2.tmp"), leftover, age)) sys.RemoveLeftover(s.At(".t2.tmp"), leftover);
         const std::string line = "removed: " + Show(sys.LookUp(s.At(".t2.tmp")));
         out.push_back(line + (leftover.ok() ? ", still open" : ""));
         s.MakeFolder("folder.tmp");
         s.Make("real.tmp", "x");
         // Points at a regular file that could be opened, so following the link would show as
         // "opened".
         s.MakeLink("link.tmp", "real.tmp");
         for (const char* name : {"none.tmp", "folder.tmp", "link.tmp", "real.tmp"})
           out.push_back(std::string(name) + ": " + Leftover(s, name));
       }},
      {"an unnamed file appears whole under a free name, and not over a taken one",
       [](Side& s, std::vector<std::string>& out) {
         System& sys = s.system();
         s.Make("taken", "old");
         const std::string_view pieces[] = {"un", "named"};
         for (const char* name : {"free", "taken"}) {
           // Where unnamed files are not supported both sides write "not saved", because the fake
           // was told beforehand what this folder can do. The bytes read afterwards show whether
           // "taken" kept its old text.
           const Unnamed saved = sys.SaveUnnamed(s.At(name), s.At(""), pieces);
           const std::string line = std::string(name) + ": " +
                                    (saved.supported ? "saved, " + Show(s, saved.error) : "not saved");
           out.push_back(line + ", " + BytesOf(s, name));
         }
         // What a missing folder gives depends on the build as much as on the
         // file system (the save ends with the same error either way).
       }},
      {"permission bits: the umask, the bits given, those kept",
       [](Side& s, std::vector<std::string>& out) {
         System& sys = s.system();
         const std::string_view pieces[] = {"text"};
         // The masks take away more each time: write for group and others, then everything for
         // others, then everything for both. The mask is part of each name, as in ".held0027.tmp",
         // so no turn meets files of the turn before.
         for (const unsigned mask : {022u, 027u, 077u}) {
           s.SetUmask(mask);
           const std::string m = Octal(mask) + ": ";
           OpenFile file;
           const std::string tmp = ".held" + Octal(mask) + ".tmp";
           sys.CreateHeld(s.At(tmp), file);
           out.push_back(m + "created " + Show(sys.LookUp(s.At(tmp))));
           sys.WriteAll(file, pieces);
           // Each call on a line of its own: the operands of + may be worked
           // out in any order.
           std::string line = m + "finished as they were: " + Show(s, sys.Finish(file, -1));
           out.push_back(line + ", " + Show(sys.LookUp(s.At(tmp))));
           line = m + "finished as 0600: " + Show(s, sys.Finish(file, 0600));
           out.push_back(line + ", " + Show(sys.LookUp(s.At(tmp))));
           file.Close();
           const std::string folder = "d" + Octal(mask) + "/e";
           line = m + "folder " + Show(s, sys.MakeDirs(s.At(folder)));
           out.push_back(line + ", " + Show(sys.LookUp(s.At(folder))));
           out.push_back(m + "its parent " + Show(sys.LookUp(s.At("d" + Octal(mask)))));
           const Unnamed saved = sys.SaveUnnamed(s.At("u" + Octal(mask)), s.At(""), pieces);
           if (saved.supported) out.push_back(m + "unnamed " + Show(sys.LookUp(s.At("u" + Octal(mask)))));
         }
         s.SetUmask(022);
       }},
      {"a read-only file may not be written over, but by root",
       [](Side& s, std::vector<std::string>& out) {
         System& sys = s.system();
         // Covers owner write with and without read (0644, 0200) and no owner write (0444, 0400,
         // 0000). The answers depend on whether the test runs as root, which the fake is told when
         // it is built.
         for (const unsigned mode : {0644u, 0444u, 0400u, 0200u, 0000u}) {
           const std::string name = "f" + Octal(mode);
           s.Make(name, "x", mode);
           out.push_back(Octal(mode) + ": " + Show(s, sys.MayWrite(s.At(name))));
         }
         out.push_back("missing: " + Show(s, sys.MayWrite(s.At("none"))));
       }},
      {"a file's age is the time since it was last written",
       [](Side& s, std::vector<std::string>& out) {
         s.Make(".young.tmp", "x");
         s.Make(".old.tmp", "x");
         s.Age(".old.tmp", 7200);
         out.push_back("young: " + Leftover(s, ".young.tmp"));
         out.push_back("old: " + Leftover(s, ".old.tmp"));
         // Writing in place renews the modification time, so the same file goes from two hours old
         // to just written.
         s.Change(".old.tmp", "written again");
         out.push_back("old, written again: " + Leftover(s, ".old.tmp"));
       }},
      {"folders are made with their parents, and fail where a file is in the way",
       [](Side& s, std::vector<std::string>& out) {
         System& sys = s.system();
         s.Make("file", "x");
         // The order counts: the second "a/b/c" finds its folder already there, and the dotted
         // path passes through "a/b", made by the first. The look-up of "a/d" shows whether the
         // dots led there.
         for (const char* path : {"a/b/c", "a/b/c", "file", "file/sub", "a/./b/../d"})
           out.push_back(std::string(path) + ": " + Show(s, sys.MakeDirs(s.At(path))));
         out.push_back("a/d: " + Show(sys.LookUp(s.At("a/d"))));
       }},
  };
}

// Whether new files can be unnamed in `folder` with this build, as the save
// would find out.
bool TakesUnnamedFiles(const fs::path& folder) {
  PlatformSystem system;
  const std::string_view pieces[] = {"x"};
  const std::string probe = (folder / "unnamed-probe").string();
  // Finds out by trying, since support depends on both the build and the file system. A save that
  // is supported but fails counts as no.
  const Unnamed saved = system.SaveUnnamed(probe, folder.string() + "/", pieces);
  fs::remove(probe);
  return saved.supported && !saved.error;
}

// The kind of file system of `folder`, by name.
std::string KindOf(const fs::path& folder) {
  struct statfs st {};
  if (statfs(folder.c_str(), &st) != 0) return "unknown";
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0x01021994: return "tmpfs";
    case 0xEF53: return "ext4";
    case 0x65735546: return "fuse";
    case 0x9123683E: return "btrfs";
    case 0x58465342: return "xfs";
    case 0x794c7630: return "overlayfs";
  }
  return "file system 0x" + std::to_string(st.f_type);
}

// The real folders to hold the fake to: PROTOGEN_SCRATCH's alone where it is
// set; else tmpfs and the temporary folder, one of each kind.
std::vector<fs::path> RealFolders() {
  // A variable set to nothing counts as not set. A named folder is not checked here, so one that
  // cannot be used fails the test when DiskSide cannot make its folder, instead of being passed
  // over.
  if (const char* scratch = std::getenv("PROTOGEN_SCRATCH"); scratch != nullptr && *scratch != '\0')
    return {scratch};
  std::vector<fs::path> folders;
  std::set<std::string> kinds;
  for (const fs::path& folder : {fs::path("/dev/shm"), fs::temp_directory_path()}) {
    std::error_code error;
    if (!fs::is_directory(folder, error) || access(folder.c_str(), W_OK) != 0) continue;
    // insert().second is true for the first folder of a kind only: where the temporary folder is
    // tmpfs too, /dev/shm alone is used.
    if (kinds.insert(KindOf(folder)).second) folders.push_back(folder);
  }
  return folders;
}

TEST(Conformance, TheFakeDoesWhatEachRealFileSystemDoes) {
  const std::vector<fs::path> folders = RealFolders();
  // Without this the loop would run no case and the test would pass having compared nothing.
  ASSERT_FALSE(folders.empty()) << "no real folder to compare with";
  for (const fs::path& folder : folders) {
    const std::string kind = KindOf(folder);
    const bool unnamed = TakesUnnamedFiles(folder);
    std::cout << "on " << kind << " (" << folder.string() << "), " << (unnamed ? "with" : "without")
              << " unnamed files\n";
    for (const Case& c : Cases()) {
      SCOPED_TRACE(c.name + ", on " + kind + " (" + folder.string() + ")");
      std::vector<std::string> memory_out, disk_out;
      {
        // The fake runs first and is gone before the disk side exists. The disk side in turn
        // restores the umask and removes its folder at the end of its block, before the next case
        // starts.
        MemorySide memory(unnamed);
        c.run(memory, memory_out);
      }
      {
        DiskSide disk(folder);
        c.run(disk, disk_out);
      }
      // Line by line, so that a difference shows as the calls that differ.
      std::string memory_text, disk_text;
      for (const std::string& line : memory_out) memory_text += line + "\n";
      for (const std::string& line : disk_out) disk_text += line + "\n";
      // An EXPECT, so one difference does not keep the remaining cases and folders from being
      // compared.
      EXPECT_EQ(memory_text, disk_text) << "the fake (first) and " << kind << " (second) differ";
    }
  }
}

}  // namespace
}  // namespace pipeline

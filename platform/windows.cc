// The layer on Windows, with the wide-character Win32 calls: paths and names
// go between UTF-8 and UTF-16 at this border, so that a schema named in any
// script works, and every path goes to the calls in its long form (see
// LongPath), so that it may pass 260 characters and a name such as
// "aux.proto" is a file's. Each call ends with the errno that the same failure
// gives on Linux, so that the console reads as it does there, or with kInUse
// where another program holds the file.
#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/internal.h"
#include "platform/long_path.h"
#include "platform/platform.h"
#include "platform/windows_replace.h"


namespace platform {
namespace {

HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle Portable(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The most that one ReadFile, WriteFile or WriteConsoleW is handed.
constexpr std::size_t kMaxStep = std::size_t{1} << 30;

// Errors that this system's headers may not name yet.
constexpr DWORD kCloudFileInUse = 391;  // ERROR_CLOUD_FILE_IN_USE

// The rename of Windows 10 1809 and later, which the headers name only for
// newer targets: FileRenameInfoEx, and FILE_RENAME_INFO with its flags.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kRenamePosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS
struct RenameInfo {
  DWORD flags;
  HANDLE root_directory;
  DWORD name_bytes;
  WCHAR name[1];
};
static_assert(offsetof(RenameInfo, name) == offsetof(FILE_RENAME_INFO, FileName));

std::wstring Wide(std::string_view text) {
  std::wstring out;
  if (text.empty()) return out;
  const int size = static_cast<int>(std::min(text.size(), kMaxStep));
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (n <= 0) return out;
  out.resize(static_cast<std::size_t>(n));
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
  return out;
}

// The folder the process works in, as Windows gives it; "" when it cannot.
std::wstring CurrentFolder() {
  const DWORD room = ::GetCurrentDirectoryW(0, nullptr);  // with its terminating zero
  if (room == 0) return {};
  std::wstring out(room, L'\0');
  const DWORD n = ::GetCurrentDirectoryW(room, out.data());
  if (n == 0 || n >= room) return {};
  out.resize(n);
  return out;
}

// The path as every call here takes it: its long form. "" is the current
// folder.
std::wstring WidePath(const std::string& path) {
  return LongPath(Wide(path.empty() ? std::string_view(".") : path), CurrentFolder());
}

void AppendUtf8(std::string& out, const wchar_t* text, int length) {
  if (length == 0) return;
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data() + at, n, nullptr, nullptr);
}

// The errno that Linux gives for the same cause, kInUse for a file that
// another program holds, or a Windows error without either as its negated
// code (see SystemReason).
int ErrnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:  // a name that Windows cannot hold, such as "a:b" or "x?"
    case ERROR_BAD_PATHNAME:
      return ENOENT;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:  // another program has it mapped into memory
    case ERROR_DELETE_PENDING:    // removed by another program that still holds it
    case kCloudFileInUse:
      return kInUse;
    case ERROR_ACCESS_DENIED:
    case ERROR_CANNOT_MAKE:
      return EACCES;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_BUSY:
      return EBUSY;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
      return EIO;
    default:
      return -static_cast<int>(error);
  }
}

DWORD Attributes(const std::string& path) { return ::GetFileAttributesW(WidePath(path).c_str()); }

bool IsFolderAttribute(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The errno of `error`, the last error of a call on `path`. Where Linux tells
// that a part of the path is a file (ENOTDIR), Windows only says that the path
// is not found: the parts are looked at then.
int PathErrno(DWORD error, const std::string& path) {
  if (error != ERROR_PATH_NOT_FOUND && error != ERROR_DIRECTORY) return ErrnoOf(error);
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    const DWORD attributes = Attributes(path.substr(0, slash));
    if (attributes == INVALID_FILE_ATTRIBUTES) break;
    if (!IsFolderAttribute(attributes)) return ENOTDIR;
  }
  return error == ERROR_DIRECTORY ? ENOTDIR : ENOENT;
}

int LastPathErrno(const std::string& path) { return PathErrno(::GetLastError(), path); }

// The questions here go to the file alone. GetFileInformationByHandle would
// also ask its volume for a serial number that nothing here uses, a request
// that Wine passes on to its mount manager, at the cost of a process switch.
bool IsFolderHandle(HANDLE handle) {
  FILE_STANDARD_INFO info;
  return ::GetFileInformationByHandleEx(handle, FileStandardInfo, &info, sizeof info) != 0 && info.Directory;
}

PathInfo InfoOf(DWORD attributes, DWORD size_high, DWORD size_low) {
  PathInfo info;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    info.kind = PathInfo::Kind::Link;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    info.kind = PathInfo::Kind::Folder;
  } else {
    info.kind = PathInfo::Kind::Regular;
    info.size = static_cast<std::size_t>((static_cast<unsigned long long>(size_high) << 32) | size_low);
  }
  return info;
}

unsigned long long Ticks(const FILETIME& t) {  // 100 ns since 1601
  return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Renames the open file `file`, opened with DELETE access, to `to` (a long
// form), replacing a file that is there: through the handle, so that the file
// is not opened again. `flags`: those of FileRenameInfoEx, or for
// FileRenameInfo its ReplaceIfExists, which has the same place and value.
// 0, or the error.
DWORD RenameThrough(HANDLE file, FILE_INFO_BY_HANDLE_CLASS kind, DWORD flags, const std::wstring& to) {
  // The information ends in the new name, with room for a terminating zero.
  const std::size_t name_bytes = to.size() * sizeof(wchar_t);
  const std::size_t size = offsetof(RenameInfo, name) + name_bytes + sizeof(wchar_t);
  std::vector<unsigned long long> room((size + sizeof(unsigned long long) - 1) / sizeof(unsigned long long));
  auto* info = reinterpret_cast<RenameInfo*>(room.data());
  info->flags = flags;
  info->root_directory = nullptr;
  info->name_bytes = static_cast<DWORD>(name_bytes);
  std::memcpy(info->name, to.data(), name_bytes);
  return ::SetFileInformationByHandle(file, kind, info, static_cast<DWORD>(size)) != 0 ? ERROR_SUCCESS
                                                                                      : ::GetLastError();
}

// The calls of one replace, for the decisions of windows_replace.h: both
// renames go through the handle of the source.
class ReplaceWith final : public ReplaceCalls {
 public:
  ReplaceWith(const std::string& to, HANDLE source, const std::wstring& target)
      : to_(to), source_(source), target_(target) {}

  unsigned long RenameOverReaders() override {
    return RenameThrough(source_, kFileRenameInfoEx, kRenameReplaceIfExists | kRenamePosixSemantics, target_);
  }
  unsigned long MoveReplacing() override { return RenameThrough(source_, FileRenameInfo, TRUE, target_); }
  unsigned long OpenTargetForDeleting() override {
    HANDLE held = ::CreateFileW(target_.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE) return ::GetLastError();
    ::CloseHandle(held);
    return ERROR_SUCCESS;
  }
  bool TargetIsFolder() override { return internal::IsFolder(to_); }
  int ErrnoOf(unsigned long failure) override { return PathErrno(failure, to_); }

 private:
  const std::string& to_;
  HANDLE source_;
  const std::wstring& target_;
};

// Marks the open file `file`, opened with DELETE access, to go when it is
// closed.
void RemoveWhenClosed(HANDLE file) {
  FILE_DISPOSITION_INFO dispose{};
  dispose.DeleteFile = TRUE;
  ::SetFileInformationByHandle(file, FileDispositionInfo, &dispose, sizeof dispose);
}

static_assert(win_error::kSuccess == ERROR_SUCCESS && win_error::kInvalidFunction == ERROR_INVALID_FUNCTION &&
              win_error::kAccessDenied == ERROR_ACCESS_DENIED &&
              win_error::kSharingViolation == ERROR_SHARING_VIOLATION &&
              win_error::kNotSupported == ERROR_NOT_SUPPORTED && win_error::kInvalidParameter == ERROR_INVALID_PARAMETER);

}  // namespace

// ---- Errors ---------------------------------------------------------------

namespace internal {

std::string SystemReason(int code) {
  // glibc's words, since msvcrt's differ; the errors that the file calls here
  // end with.
  switch (code) {
    case EPERM: return "Operation not permitted";
    case ENOENT: return "No such file or directory";
    case EIO: return "Input/output error";
    case EBADF: return "Bad file descriptor";
    case ENOMEM: return "Cannot allocate memory";
    case EACCES: return "Permission denied";
    case EBUSY: return "Device or resource busy";
    case EEXIST: return "File exists";
    case EXDEV: return "Invalid cross-device link";
    case ENOTDIR: return "Not a directory";
    case EISDIR: return "Is a directory";
    case EINVAL: return "Invalid argument";
    case EMFILE: return "Too many open files";
    case ENOSPC: return "No space left on device";
    case EROFS: return "Read-only file system";
    case EPIPE: return "Broken pipe";
    case ENAMETOOLONG: return "File name too long";
    case ENOTEMPTY: return "Directory not empty";
    default: break;
  }
  if (code >= 0) return "Unknown error " + std::to_string(code);
  // Windows errors without an errno: Linux's words where it has the cause,
  // else a few of our own.
  switch (-code) {
    case ERROR_NOT_READY: return "No medium found";  // a drive without its disc or card
    case ERROR_BAD_DEV_TYPE: return "No such device";
    case ERROR_CANT_RESOLVE_FILENAME: return "Too many levels of symbolic links";
    // The cloud files of OneDrive and the like.
    case 358: return "Cloud sync root metadata is corrupt";
    case 362: return "Cloud file provider is not running";
    case 363: return "Cloud file metadata is corrupt";
    case 364: return "Cloud file metadata is too large";
    case 365: return "Cloud file property is too large";
    case 366: return "Cloud file property is corrupt";
    case 374: return "Cloud file has too many properties";
    case 375: return "Cloud file property version is not supported";
    case 376: return "Not a cloud file";
    case 377: return "Cloud file is not in sync";
    case 378: return "Cloud sync root is already connected";
    case 379: return "Cloud operation not supported";
    case 380: return "Cloud operation is invalid";
    case 381: return "Cloud file on a read-only volume";
    case 382: return "Cloud operation is for the provider only";
    case 383: return "Cloud file failed validation";
    case 386: return "Cloud provider failed to authenticate";
    case 387: return "Cloud provider is out of resources";
    case 388: return "Cloud provider's network is unavailable";
    case 389: return "Cloud operation failed";
    case 390: return "Not under a cloud sync root";
    case 392: return "Cloud file is pinned";
    case 393: return "Cloud operation was aborted";
    case 394: return "Cloud file property is corrupt";
    case 395: return "Cloud file access denied";
    case 396: return "Cloud file has incompatible hard links";
    case 397: return "Cloud file property is locked";
    case 398: return "Cloud operation was canceled";
    case 404: return "Cloud file provider was terminated";
    case 405: return "Not a cloud sync root";
    default: break;
  }
  return "Windows error " + std::to_string(-static_cast<long long>(code));
}

}  // namespace internal

// ---- Files and folders ----------------------------------------------------

namespace internal {

int MakeOneDir(const std::string& path) {
  if (::CreateDirectoryW(WidePath(path).c_str(), nullptr) != 0) return 0;
  const DWORD error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS ? EEXIST : PathErrno(error, path);
}

bool IsFolder(const std::string& path) { return IsFolderAttribute(Attributes(path)); }

}  // namespace internal

PathState Probe(const std::string& path) {
  if (Attributes(path) != INVALID_FILE_ATTRIBUTES) return PathState::Exists;
  return LastPathErrno(path) == ENOENT ? PathState::Missing : PathState::Unknown;
}

Listing ListDir(const std::string& path) {
  Listing out;
  const DWORD attributes = Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    out.Fail({"open", LastPathErrno(path), path});
    return out;
  }
  if (!IsFolderAttribute(attributes)) {
    out.Fail({"readdir", ENOTDIR, path});
    return out;
  }
  // The names as the system gives them, in its order.
  std::wstring pattern = WidePath(path);
  if (pattern.back() != L'\\') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND) out.Fail({"readdir", PathErrno(error, path), path});
    return out;  // nothing in it, not even "."
  }
  std::string name;  // each name in UTF-8, in the same room
  for (;;) {
    name.clear();
    AppendUtf8(name, found.cFileName, static_cast<int>(std::wcslen(found.cFileName)));
    out.Add(name);
    if (::FindNextFileW(search, &found) != 0) continue;
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) out.Fail({"readdir", ErrnoOf(error), path});
    break;
  }
  ::FindClose(search);
  out.Finish();
  return out;
}

File::~File() {
  if (ok()) ::CloseHandle(Native(handle_));
}

File File::OpenForRead(const std::string& path, Error& error) {
  // Shared for writing and deleting too, so that an editor that holds the
  // file open, or saves it meanwhile, or another run that replaces it, is not
  // in the way. A folder opens too and then fails to read, as on Linux.
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = {"open", LastPathErrno(path), path};
    return File();
  }
  // A device (a serial port, a console) is never read: it may wait for ever.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    error = {"open", kNotADiskFile, path};
    return File();
  }
  return File(Portable(handle));
}

bool File::IsRegular(std::size_t& size) const {
  // A file opened here is on a disk (OpenForRead refuses devices): one
  // question tells a folder from a file and gives the size.
  FILE_STANDARD_INFO info;
  if (::GetFileInformationByHandleEx(Native(handle_), FileStandardInfo, &info, sizeof info) == 0 || info.Directory)
    return false;
  size = static_cast<std::size_t>(info.EndOfFile.QuadPart);
  return true;
}

Error File::Read(char* into, std::size_t n, std::size_t& got) const {
  HANDLE handle = Native(handle_);
  DWORD count = 0;
  if (::ReadFile(handle, into, static_cast<DWORD>(std::min(n, kMaxStep)), &count, nullptr) != 0) {
    got = count;
    return {};
  }
  const DWORD failure = ::GetLastError();
  if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) {  // the writer is done
    got = 0;
    return {};
  }
  return {"read", IsFolderHandle(handle) ? EISDIR : ErrnoOf(failure), {}};
}

namespace {

// Writes `piece` whole to `file`, in steps of at most kMaxStep.
Error WriteWhole(HANDLE file, std::string_view piece) {
  while (!piece.empty()) {
    DWORD wrote = 0;
    if (::WriteFile(file, piece.data(), static_cast<DWORD>(std::min(piece.size(), kMaxStep)), &wrote, nullptr) == 0)
      return {"write", ErrnoOf(::GetLastError()), {}};
    if (wrote == 0) return {"write", EIO, {}};  // no byte taken, and none would be on trying again
    piece.remove_prefix(wrote);
  }
  return {};
}

}  // namespace

Error File::WriteAll(std::span<const std::string_view> pieces) const {
  // Windows has no gathered write for such files: the pieces are joined, so
  // that the file takes one write, as on POSIX. Where the room for that is
  // missing, each piece goes on its own.
  if (pieces.size() > 1) {
    std::size_t size = 0;
    for (std::string_view piece : pieces) size += piece.size();
    std::string joined;
    try {
      joined.reserve(size);
      for (std::string_view piece : pieces) joined.append(piece);
    } catch (const std::bad_alloc&) {
      joined = std::string();
    }
    if (joined.size() == size) return WriteWhole(Native(handle_), joined);
  }
  for (std::string_view piece : pieces) {
    if (Error error = WriteWhole(Native(handle_), piece)) return error;
  }
  return {};
}

Error File::Close() {
  if (::CloseHandle(Native(Release())) == 0) return {"close", ErrnoOf(::GetLastError()), {}};
  return {};
}

// ---- The save of an output file ---------------------------------------------

PathInfo LookUp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) == 0)
    return internal::FailedLookUp(LastPathErrno(path));
  return InfoOf(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow);
}

bool FollowLink(const std::string& path, std::string& target, PathInfo& info) {
  HANDLE handle =
      ::CreateFileW(WidePath(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(handle, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  if (n >= final_path.size()) {
    final_path.resize(n);
    n = ::GetFinalPathNameByHandleW(handle, final_path.data(), static_cast<DWORD>(final_path.size()), 0);
  }
  BY_HANDLE_FILE_INFORMATION data;
  const bool known = n > 0 && n < final_path.size() && ::GetFileInformationByHandle(handle, &data) != 0;
  ::CloseHandle(handle);
  if (!known) return false;
  final_path.resize(n);
  // "\\?\C:\x" as "C:/x", "\\?\UNC\host\share" as "//host/share".
  std::wstring_view view = final_path;
  if (view.starts_with(L"\\\\?\\UNC\\")) {
    view.remove_prefix(8);
    target = "//";
  } else {
    if (view.starts_with(L"\\\\?\\")) view.remove_prefix(4);
    target.clear();
  }
  AppendUtf8(target, view.data(), static_cast<int>(view.size()));
  std::replace(target.begin(), target.end(), '\\', '/');
  info = InfoOf(data.dwFileAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT), data.nFileSizeHigh,
                data.nFileSizeLow);
  return true;
}

Error MayWrite(const std::string& path) {
  const DWORD attributes = Attributes(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
    return {"open", EACCES, path};
  return {};
}

UnnamedFiles::Saved UnnamedFiles::Save(const std::string&, const std::string&, std::span<const std::string_view>) {
  // Windows has no files without a name: the save takes a temporary one.
  Saved out;
  out.supported = false;
  return out;
}

Error Finish(const File& file, int) {
  // Shown under its name from now on, with the attribute a new file gets.
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
  if (::SetFileInformationByHandle(Native(file.get()), FileBasicInfo, &basic, sizeof basic) == 0)
    return {"attrib", ErrnoOf(::GetLastError()), {}};
  return {};
}

TemporaryFiles::~TemporaryFiles() {
  if (held_ == kNoHandle) return;
  RemoveWhenClosed(Native(held_));
  ::CloseHandle(Native(held_));
}

File TemporaryFiles::CreateHeld(const std::string& path, Error& error) {
  // Not shared for writing or deleting while it is open: a sweep's open for
  // deleting fails then, which tells it that a writer holds the file. Hidden
  // until it is finished, as its leading dot hides it on POSIX. With the
  // access of all that is done to it: its writes, its attributes and its
  // rename (DELETE), through this one handle.
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = ::GetLastError();
    error = {"open", failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS ? EEXIST : PathErrno(failure, path),
             path};
    return File();
  }
  if (held_ != kNoHandle) {  // never renamed nor removed: the save that made it has gone
    RemoveWhenClosed(Native(held_));
    ::CloseHandle(Native(held_));
  }
  held_ = Portable(handle);
  held_path_ = path;
  return File(held_);
}

Error TemporaryFiles::Close(Handle file) {
  if (file == held_) return {};  // closed by its rename or removal
  return File(file).Close();
}

Error TemporaryFiles::Replace(const std::string& from, const std::string& to) {
  const std::wstring target = WidePath(to);
  // The temporary file created last is renamed through its own handle; any
  // other file is opened for it.
  const bool held = held_ != kNoHandle && from == held_path_;
  HANDLE source = held ? Native(held_)
                       : ::CreateFileW(WidePath(from).c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (source == INVALID_HANDLE_VALUE) return {"rename", LastPathErrno(from), to};
  ReplaceWith calls(to, source, target);
  const int code = ReplaceThrough(calls, no_newer_rename_);
  // Kept open while the rename may be tried again (the target in use), and
  // for its removal when it fails for good.
  if (!held) {
    ::CloseHandle(source);
  } else if (code == 0) {
    ::CloseHandle(source);
    held_ = kNoHandle;
    held_path_.clear();
  }
  if (code != 0) return {"rename", code, to};
  return {};
}

void TemporaryFiles::Remove(const std::string& path) {
  if (held_ == kNoHandle || path != held_path_) {
    ::DeleteFileW(WidePath(path).c_str());
    return;
  }
  RemoveWhenClosed(Native(held_));
  ::CloseHandle(Native(held_));
  held_ = kNoHandle;
  held_path_.clear();
}

namespace internal {

bool OpenUnlessHeld(const std::string& path, Leftover& out) {
  // Opening for deleting fails while the writer holds the file
  // (TemporaryFiles::CreateHeld).
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FILE_BASIC_INFO info;
  if (::GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof info) == 0 ||
      (info.FileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    ::CloseHandle(handle);
    return false;
  }
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  out.handle = Portable(handle);
  out.age_seconds = static_cast<long>((static_cast<long long>(Ticks(now)) - info.LastWriteTime.QuadPart) /
                                      10'000'000);
  return true;
}

void RemoveAndClose(const std::string&, Leftover& leftover) {
  RemoveWhenClosed(Native(leftover.handle));
  Close(leftover);
}

void Close(Leftover& leftover) {
  ::CloseHandle(Native(leftover.handle));
  leftover.handle = kNoHandle;
}

bool ProcessEnded(std::string_view tag) {
  // "<pid>.<start>": a process that has that id now but started at another
  // time is another one, and the one in the tag has ended.
  unsigned long pid = 0;
  std::size_t i = 0;
  for (; i < tag.size() && tag[i] >= '0' && tag[i] <= '9' && pid <= 0x3fffffff; ++i) pid = pid * 10 + (tag[i] - '0');
  unsigned long long start = 0;
  const bool has_start = i < tag.size() && tag[i] == '.';
  if (has_start) {
    for (++i; i < tag.size(); ++i) {
      const char c = tag[i];
      start = start * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
    }
  }
  if (pid == 0) return false;
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  FILETIME created, exited, kernel, user;
  if (!ended && has_start && ::GetProcessTimes(process, &created, &exited, &kernel, &user) != 0)
    ended = Ticks(created) != start;
  ::CloseHandle(process);
  return ended;
}

}  // namespace internal

// ---- The console ------------------------------------------------------------

namespace {

// The standard handle `which`, and whether it is a console window.
Output StandardHandle(DWORD which) {
  HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {};
  DWORD mode = 0;
  return {Portable(handle), ::GetConsoleMode(handle, &mode) != 0};
}

}  // namespace

Output StandardOutput() { return StandardHandle(STD_OUTPUT_HANDLE); }

Output StandardError() { return StandardHandle(STD_ERROR_HANDLE); }

bool SamePlace(const Output& out, const Output& err) {
  if (out.handle == kNoHandle || err.handle == kNoHandle) return false;
  if (out.handle == err.handle) return true;
  if (out.window || err.window) return out.window && err.window;
  HANDLE a = Native(out.handle);
  HANDLE b = Native(err.handle);
  const DWORD type = ::GetFileType(a);
  if (type != ::GetFileType(b)) return false;
  // Where two files or two pipes cannot be told apart (2>&1 gives the same
  // one another handle; a pipe has no identity to ask for, and Wine tells
  // none of a redirected file), they are taken for one, so that their order
  // holds where it shows, at the cost of a write more per schema that fails.
  if (type == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    if (::GetFileInformationByHandle(a, &ia) == 0 || ::GetFileInformationByHandle(b, &ib) == 0) return true;
    return ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
  }
  return type == FILE_TYPE_PIPE;
}

std::ptrdiff_t WriteToConsole(const Output& out, const char* data, std::size_t n) {
  if (out.handle == kNoHandle) return -1;
  HANDLE handle = Native(out.handle);
  std::size_t step = std::min(n, kMaxStep);
  if (out.window) {
    // A console window: the text as UTF-16, which it shows whatever its code
    // page, cut between characters only.
    if (step < n) {
      std::size_t cut = step;
      while (cut > 0 && (static_cast<unsigned char>(data[cut]) & 0xC0) == 0x80) --cut;
      if (cut > 0) step = cut;
    }
    const std::wstring text = Wide(std::string_view(data, step));
    std::size_t done = 0;
    while (done < text.size()) {
      std::size_t chunk = std::min<std::size_t>(text.size() - done, 1 << 14);
      // Never half of a surrogate pair at the end of a chunk.
      if (done + chunk < text.size() && text[done + chunk - 1] >= 0xD800 && text[done + chunk - 1] <= 0xDBFF) --chunk;
      DWORD wrote = 0;
      if (::WriteConsoleW(handle, text.data() + done, static_cast<DWORD>(chunk), &wrote, nullptr) == 0 || wrote == 0)
        return -1;
      done += wrote;
    }
    return static_cast<std::ptrdiff_t>(step);
  }
  // A pipe or a file: the bytes as they are.
  DWORD wrote = 0;
  if (::WriteFile(handle, data, static_cast<DWORD>(step), &wrote, nullptr) == 0) {
    const DWORD failure = ::GetLastError();
    return failure == ERROR_BROKEN_PIPE || failure == ERROR_NO_DATA || failure == ERROR_INVALID_HANDLE ? -1 : 0;
  }
  return static_cast<std::ptrdiff_t>(wrote);
}

// ---- Memory -----------------------------------------------------------------

char* MapRoom(std::size_t bytes) {
  void* p = ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<char*>(p);
}

void UnmapRoom(char* data, std::size_t) { ::VirtualFree(data, 0, MEM_RELEASE); }

namespace internal {

char* GrowInPlace(char*, std::size_t, std::size_t) { return nullptr; }  // Windows moves room by copying

}  // namespace internal

// ---- The process --------------------------------------------------------------

namespace internal {

const char kArgvSeparators[] = "/\\";
const char kProgramSuffix[] = ".exe";

std::string KeptProgramName() {
  std::wstring module(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
  std::string path;
  if (n > 0 && n < module.size()) AppendUtf8(path, module.data(), static_cast<int>(n));
  return path;
}

}  // namespace internal

std::string InstanceId() {
  // The computer's name: a process of this system is told from one of
  // another that shares the folder by it, and from an earlier one with the
  // same id by the time it started (ProcessTag).
  std::string who;
  wchar_t name[256];
  DWORD size = 256;
  if (::GetComputerNameExW(ComputerNamePhysicalDnsFullyQualified, name, &size) != 0)
    AppendUtf8(who, name, static_cast<int>(size));
  return internal::HexDigest(who);
}

std::string ProcessTag() {
  std::string tag = std::to_string(::GetCurrentProcessId());
  FILETIME created, exited, kernel, user;
  if (::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user) != 0) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string start;
    for (unsigned long long t = Ticks(created); t != 0; t >>= 4) start.insert(start.begin(), kHex[t & 15]);
    tag += '.';
    tag += start.empty() ? "0" : start;
  }
  return tag;
}

void Pause(std::chrono::milliseconds pause) { ::Sleep(static_cast<DWORD>(pause.count())); }

void IgnoreBrokenPipe() {}

}  // namespace platform

#endif  // _WIN32

// The layer on Windows, with the wide-character Win32 calls: paths and names
// go between UTF-8 and UTF-16 at this border, so that a schema named in any
// script works. Each call ends with the errno that the same failure gives on
// Linux, so that the console reads as it does there.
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
#include <cstring>
#include <new>

#include "platform/internal.h"
#include "platform/platform.h"

namespace platform {
namespace {

HANDLE Native(Handle handle) { return reinterpret_cast<HANDLE>(handle); }
Handle Portable(HANDLE handle) { return reinterpret_cast<Handle>(handle); }

// The most that one ReadFile, WriteFile or WriteConsoleW is handed.
constexpr std::size_t kMaxStep = std::size_t{1} << 30;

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

// The path as Windows takes it; "" is the current folder.
std::wstring WidePath(const std::string& path) { return Wide(path.empty() ? std::string_view(".") : path); }

void AppendUtf8(std::string& out, const wchar_t* text, int length) {
  if (length == 0) return;
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return;
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(n));
  ::WideCharToMultiByte(CP_UTF8, 0, text, length, out.data() + at, n, nullptr, nullptr);
}

// The errno that Linux gives for the same cause; a Windows error without one
// as its negated code (see ErrorText).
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
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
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

bool IsFolderHandle(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info;
  return ::GetFileInformationByHandle(handle, &info) != 0 &&
         (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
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

// The last part of a path written with either separator, without ".exe".
std::string_view BareProgramName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.size() > 4) {
    const std::string_view ext = path.substr(path.size() - 4);
    if (ext[0] == '.' && (ext[1] | 0x20) == 'e' && (ext[2] | 0x20) == 'x' && (ext[3] | 0x20) == 'e')
      path.remove_suffix(4);
  }
  return path;
}

// True when process `pid` of this system has ended, or never was.
bool ProcessEnded(long pid) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

}  // namespace

// ---- Errors ---------------------------------------------------------------

std::string ErrorText(int error) {
  // glibc's words, since msvcrt's differ; the errors that the file calls here
  // end with.
  switch (error) {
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
  if (error < 0) return "Windows error " + std::to_string(-static_cast<long long>(error));
  return "Unknown error " + std::to_string(error);
}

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
    out.error = LastPathErrno(path);
    out.open_error = FailureText("open", path, out.error);
    return out;
  }
  if (!IsFolderAttribute(attributes)) {
    out.error = ENOTDIR;
    out.list_error = FailureText("readdir", path, out.error);
    return out;
  }
  // The names as the system gives them, in its order.
  const std::wstring pattern = WidePath(path) + L"/*";
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                                     FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return out;  // nothing in it, not even "."
    out.error = PathErrno(error, path);
    out.list_error = FailureText("readdir", path, out.error);
    return out;
  }
  std::vector<std::size_t> ends;  // where each name ends in the text, as it grows
  for (;;) {
    const wchar_t* name = found.cFileName;
    const int length = static_cast<int>(std::wcslen(name));
    const bool dots = (length == 1 && name[0] == L'.') || (length == 2 && name[0] == L'.' && name[1] == L'.');
    if (!dots) {
      std::string utf8;
      AppendUtf8(utf8, name, length);
      out.text.insert(out.text.end(), utf8.begin(), utf8.end());
      ends.push_back(out.text.size());
    }
    if (::FindNextFileW(search, &found) != 0) continue;
    const DWORD error = ::GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
      out.error = ErrnoOf(error);
      out.list_error = FailureText("readdir", path, out.error);
      ends.clear();
      out.text.clear();
    }
    break;
  }
  ::FindClose(search);
  internal::IndexNames(out, ends);
  return out;
}

File::~File() {
  if (ok()) ::CloseHandle(Native(handle_));
}

File File::OpenForRead(const std::string& path, std::string& error) {
  // Shared for writing and deleting too, so that an editor that holds the
  // schema open, or saves it meanwhile, is not in the way. A folder opens too
  // and then fails to read, as on Linux.
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    error = FailureText("open", path, LastPathErrno(path));
    return File();
  }
  return File(Portable(handle));
}

bool File::IsRegular(std::size_t& size) const {
  HANDLE handle = Native(handle_);
  if (::GetFileType(handle) != FILE_TYPE_DISK || IsFolderHandle(handle)) return false;
  LARGE_INTEGER bytes;
  if (::GetFileSizeEx(handle, &bytes) == 0) return false;
  size = static_cast<std::size_t>(bytes.QuadPart);
  return true;
}

std::ptrdiff_t File::Read(char* into, std::size_t n, int& error) const {
  HANDLE handle = Native(handle_);
  DWORD got = 0;
  if (::ReadFile(handle, into, static_cast<DWORD>(std::min(n, kMaxStep)), &got, nullptr) != 0)
    return static_cast<std::ptrdiff_t>(got);
  const DWORD failure = ::GetLastError();
  if (failure == ERROR_BROKEN_PIPE || failure == ERROR_HANDLE_EOF) return 0;  // the writer is done
  error = IsFolderHandle(handle) ? EISDIR : ErrnoOf(failure);
  return -1;
}

int File::WriteAll(std::span<const std::string_view> pieces) const {
  for (std::string_view piece : pieces) {
    while (!piece.empty()) {
      DWORD wrote = 0;
      if (::WriteFile(Native(handle_), piece.data(), static_cast<DWORD>(std::min(piece.size(), kMaxStep)), &wrote,
                      nullptr) == 0)
        return ErrnoOf(::GetLastError());
      if (wrote == 0) return EIO;  // no byte taken, and none would be on trying again
      piece.remove_prefix(wrote);
    }
  }
  return 0;
}

int File::Close() {
  HANDLE handle = Native(handle_);
  handle_ = kNoHandle;
  return ::CloseHandle(handle) != 0 ? 0 : ErrnoOf(::GetLastError());
}

// ---- The save of an output file ---------------------------------------------

PathInfo LookUp(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (::GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) == 0) {
    PathInfo info;
    info.error = LastPathErrno(path);
    info.kind = info.error == ENOENT ? PathInfo::Kind::Missing : PathInfo::Kind::Failed;
    return info;
  }
  return InfoOf(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow);
}

bool FollowLink(const std::string& path, std::string& target, PathInfo& info) {
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

UnnamedSave SaveUnnamed(const std::string&, const std::string&, std::span<const std::string_view>, bool&) {
  // Windows has no files without a name: the save takes a temporary one.
  UnnamedSave out;
  out.supported = false;
  return out;
}

File CreateHeld(const std::string& path, int& error) {
  // Not shared for writing or deleting while it is open: a sweep's open for
  // deleting fails then, which tells it that a writer holds the file.
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = ::GetLastError();
    error = failure == ERROR_FILE_EXISTS || failure == ERROR_ALREADY_EXISTS ? EEXIST : PathErrno(failure, path);
    return File();
  }
  return File(Portable(handle));
}

int SetMode(const File&, unsigned) { return 0; }

int Replace(const std::string& from, const std::string& to) {
  if (::MoveFileExW(WidePath(from).c_str(), WidePath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return 0;
  const DWORD failure = ::GetLastError();
  // A folder in the way is refused as access denied; Linux tells it.
  if (internal::IsFolder(to)) return EISDIR;
  return PathErrno(failure, to);
}

void Remove(const std::string& path) { ::DeleteFileW(WidePath(path).c_str()); }

void RemoveIfAbandoned(const std::string& path, bool here, long pid, long stale_seconds) {
  // Opening for deleting fails while the writer holds the file (CreateHeld).
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  bool abandoned = ::GetFileInformationByHandle(handle, &info) != 0 &&
                   (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
  if (abandoned && !(here && ProcessEnded(pid))) {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    auto ticks = [](const FILETIME& t) {
      return static_cast<long long>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    abandoned = (ticks(now) - ticks(info.ftLastWriteTime)) / 10'000'000 > stale_seconds;  // 100 ns ticks
  }
  if (abandoned) {
    FILE_DISPOSITION_INFO dispose{};
    dispose.DeleteFile = TRUE;  // gone when the handle closes
    ::SetFileInformationByHandle(handle, FileDispositionInfo, &dispose, sizeof dispose);
  }
  ::CloseHandle(handle);
}

// ---- The console ------------------------------------------------------------

Handle StandardOutput() {
  HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
  return out == nullptr || out == INVALID_HANDLE_VALUE ? kNoHandle : Portable(out);
}

std::ptrdiff_t WriteToConsole(Handle out, const char* data, std::size_t n) {
  if (out == kNoHandle) return -1;
  HANDLE handle = Native(out);
  const std::size_t step = std::min(n, kMaxStep);
  DWORD mode = 0;
  if (::GetConsoleMode(handle, &mode) != 0) {
    // A console window: the text as UTF-16, which it shows whatever its code
    // page.
    const std::wstring text = Wide(std::string_view(data, step));
    std::size_t done = 0;
    while (done < text.size()) {
      DWORD wrote = 0;
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 14));
      if (::WriteConsoleW(handle, text.data() + done, chunk, &wrote, nullptr) == 0 || wrote == 0) return -1;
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

char* GrowRoom(char* data, std::size_t, std::size_t bytes, std::size_t keep) {
  char* p = MapRoom(bytes);
  if (keep > 0) std::memcpy(p, data, keep);
  ::VirtualFree(data, 0, MEM_RELEASE);
  return p;
}

void UnmapRoom(char* data, std::size_t) { ::VirtualFree(data, 0, MEM_RELEASE); }

// ---- The process --------------------------------------------------------------

std::string ProgramName(const char* argv0) {
  std::wstring module(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, module.data(), static_cast<DWORD>(module.size()));
  std::string path;
  if (n > 0 && n < module.size()) AppendUtf8(path, module.data(), static_cast<int>(n));
  std::string_view name = BareProgramName(path);
  if (name.empty()) name = BareProgramName(argv0 != nullptr ? argv0 : "");
  return std::string(name.empty() ? "protogen" : name);
}

std::string InstanceId() {
  // The computer's name and the time it started, to the minute (the tick
  // count since the start and the clock do not move in step).
  std::string who;
  wchar_t name[256];
  DWORD size = 256;
  if (::GetComputerNameExW(ComputerNamePhysicalDnsFullyQualified, name, &size) != 0)
    AppendUtf8(who, name, static_cast<int>(size));
  FILETIME now;
  ::GetSystemTimeAsFileTime(&now);
  const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  const unsigned long long started = ticks / 10'000 - ::GetTickCount64();  // in milliseconds
  who += '-';
  who += std::to_string(started / 60'000);
  return internal::HexDigest(who);
}

long ProcessId() { return static_cast<long>(::GetCurrentProcessId()); }

void IgnoreBrokenPipe() {}

}  // namespace platform

#endif  // _WIN32

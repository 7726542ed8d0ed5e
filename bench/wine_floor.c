/* The least that a run of the programs can cost under Wine, for bench/wine.sh:
 * a Windows program that makes only the file calls which the job cannot do
 * without, and does no other work. For each schema of Protol (FindFirstFileExW,
 * FindNextFileW):
 *   first  its open, one read, its close; then its output made as a whole
 *          file: a new temporary file, one write, the rename to the output's
 *          name through the same handle, the close;
 *   rerun  its open, one read, its close; then its output's open, one read,
 *          its close (the compare that finds it unchanged).
 * Usage: wine_floor.exe first|rerun <output folder> <.extension>
 * Prints the count of files it read or wrote. */
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

enum { kPath = 2048 };
static char buffer[1 << 24];

static DWORD ReadWhole(const wchar_t* path) {
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  HANDLE file = CreateFileW(path, GENERIC_READ, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  DWORD got = 0;
  if (file == INVALID_HANDLE_VALUE) return 0;
  if (!ReadFile(file, buffer, sizeof buffer, &got, NULL)) got = 0;
  CloseHandle(file);
  return got;
}

static int SaveWhole(const wchar_t* temporary, const wchar_t* target, DWORD size) {
  union {
    FILE_RENAME_INFO info;
    char room[sizeof(FILE_RENAME_INFO) + kPath * sizeof(wchar_t)];
  } rename;
  const size_t length = wcslen(target);
  DWORD put = 0;
  HANDLE file = CreateFileW(temporary, GENERIC_WRITE | DELETE, FILE_SHARE_READ, NULL, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  int ok;
  if (file == INVALID_HANDLE_VALUE) return 0;
  ok = WriteFile(file, buffer, size, &put, NULL);
  memset(&rename, 0, sizeof rename);
  rename.info.ReplaceIfExists = TRUE;
  rename.info.FileNameLength = (DWORD)(length * sizeof(wchar_t));
  memcpy(rename.info.FileName, target, (length + 1) * sizeof(wchar_t));
  ok = ok && SetFileInformationByHandle(file, FileRenameInfo, &rename, sizeof rename);
  CloseHandle(file);
  return ok;
}

int main(int argc, char** argv) {
  WIN32_FIND_DATAW found;
  wchar_t folder[kPath], extension[kPath];
  wchar_t schema[kPath], output[kPath], temporary[kPath], full[kPath];
  int first, files = 0, made = 0;
  HANDLE find;
  if (argc != 4 || (strcmp(argv[1], "first") != 0 && strcmp(argv[1], "rerun") != 0) ||
      !MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, folder, kPath) ||
      !MultiByteToWideChar(CP_UTF8, 0, argv[3], -1, extension, kPath)) {
    fprintf(stderr, "usage: wine_floor.exe first|rerun <output folder> <.extension>\n");
    return 2;
  }
  first = strcmp(argv[1], "first") == 0;
  if (first) CreateDirectoryW(folder, NULL);
  find = FindFirstFileExW(L"Protol\\*", FindExInfoBasic, &found, FindExSearchNameMatch, NULL, 0);
  if (find == INVALID_HANDLE_VALUE) return 1;
  do {
    const size_t length = wcslen(found.cFileName);
    DWORD size;
    if (length < 6 || wcscmp(found.cFileName + length - 6, L".proto") != 0) continue;
    swprintf(schema, kPath, L"Protol\\%ls", found.cFileName);
    size = ReadWhole(schema);
    files += 1;
    found.cFileName[length - 6] = L'\0';
    swprintf(output, kPath, L"%ls\\%ls%ls", folder, found.cFileName, extension);
    if (first) {
      swprintf(temporary, kPath, L"%ls\\.wine_floor-%lu-%d.tmp", folder, GetCurrentProcessId(), made++);
      GetFullPathNameW(output, kPath, full, NULL);
      files += SaveWhole(temporary, full, size);
    } else {
      files += ReadWhole(output) > 0;
    }
  } while (FindNextFileW(find, &found));
  FindClose(find);
  printf("%d files\n", files);
  return 0;
}

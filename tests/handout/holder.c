/* A Windows program that keeps a file busy, as an editor, a language server,
 * a virus scanner or a second run does, for the tests of the Windows programs
 * under Wine (busy_test.sh).
 *
 *   holder hold <share> <ms|stdin> <path>
 *       Opens <path> for reading, sharing it with others only for <share>:
 *       none, read, read-write or read-write-delete. Prints "holding <path>"
 *       once the handle is open, then keeps it for <ms> milliseconds, or with
 *       "stdin" until its standard input closes (or it is killed), and exits
 *       0. When the open fails it prints why and exits 1.
 *   holder readonly <path>
 *       Sets the read-only attribute of <path>, as `attrib +r` does.
 *   holder attributes <path>
 *       Prints "readonly" or "writable": whether <path> has that attribute.
 *
 * Paths are taken in the ANSI code page: the tests name plain ASCII ones.
 * Exit status 2: a wrong command line. */
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int Usage(void) {
  fputs("usage: holder hold none|read|read-write|read-write-delete <ms>|stdin <path>\n"
        "       holder readonly <path>\n"
        "       holder attributes <path>\n",
        stderr);
  return 2;
}

static int Failed(const char* what, const char* path) {
  printf("cannot %s %s: Windows error %lu\n", what, path, (unsigned long)GetLastError());
  fflush(stdout);
  return 1;
}

/* The share mode named `word`; 0 with *known 0 for an unknown word. */
static DWORD ShareMode(const char* word, int* known) {
  static const struct {
    const char* word;
    DWORD share;
  } kModes[] = {
      {"none", 0},
      {"read", FILE_SHARE_READ},
      {"read-write", FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"read-write-delete", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  size_t i;
  for (i = 0; i < sizeof kModes / sizeof kModes[0]; ++i) {
    if (strcmp(word, kModes[i].word) == 0) {
      *known = 1;
      return kModes[i].share;
    }
  }
  *known = 0;
  return 0;
}

/* Waits until standard input ends: its writer closed it, or it is none. */
static void WaitForInputToClose(void) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  char buffer[256];
  DWORD got = 0;
  if (in == NULL || in == INVALID_HANDLE_VALUE) return;
  while (ReadFile(in, buffer, sizeof buffer, &got, NULL) && got > 0) {
  }
}

static int Hold(const char* share_word, const char* how_long, const char* path) {
  int known = 0;
  const DWORD share = ShareMode(share_word, &known);
  char* end = NULL;
  unsigned long ms = 0;
  HANDLE file;
  const int until_input_closes = strcmp(how_long, "stdin") == 0;
  if (!known) return Usage();
  if (!until_input_closes) {
    ms = strtoul(how_long, &end, 10);
    if (end == how_long || *end != '\0') return Usage();
  }
  file = CreateFileA(path, GENERIC_READ, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return Failed("open", path);
  printf("holding %s\n", path);
  fflush(stdout);
  if (until_input_closes) {
    WaitForInputToClose();
  } else {
    Sleep((DWORD)ms);
  }
  CloseHandle(file);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 5 && strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3], argv[4]);
  if (argc == 3 && strcmp(argv[1], "readonly") == 0) {
    const DWORD attributes = GetFileAttributesA(argv[2]);
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failed("look up", argv[2]);
    if (!SetFileAttributesA(argv[2], attributes | FILE_ATTRIBUTE_READONLY)) return Failed("set the attributes of", argv[2]);
    return 0;
  }
  if (argc == 3 && strcmp(argv[1], "attributes") == 0) {
    const DWORD attributes = GetFileAttributesA(argv[2]);
    if (attributes == INVALID_FILE_ATTRIBUTES) return Failed("look up", argv[2]);
    puts((attributes & FILE_ATTRIBUTE_READONLY) != 0 ? "readonly" : "writable");
    return 0;
  }
  return Usage();
}

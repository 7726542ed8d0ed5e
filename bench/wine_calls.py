#!/usr/bin/env python3
"""Counts the Win32 file calls of one run of a Windows program under Wine.

Reads Wine's relay trace of the run (WINEDEBUG=+relay, on standard error) from
standard input and prints one line of JSON: the calls that the program's own
code made into KERNEL32 (those whose return address lies in the program's
image), by kind, and the NT calls that the run's thread made beneath them.
The trace holds every thread of every process of the Wine server; the run's
is the thread that lists the schema folder (FindFirstFileExW of "Protol").

  WINEDEBUG=+relay wine64 tarnel.exe 2>&1 >/dev/null | bench/wine_calls.py
"""
import collections
import json
import re
import sys

# The kinds of file calls, and the KERNEL32 functions of each. A
# SetFileInformationByHandle is of the kind of its information class.
KINDS = {
    "open": {"CreateFileW", "FindFirstFileExW", "CreateDirectoryW"},
    "read": {"ReadFile", "FindNextFileW"},
    "write": {"WriteFile", "WriteConsoleW"},
    "rename or remove": {"MoveFileExW", "DeleteFileW"},
    "attributes and information": {
        "GetFileAttributesW", "GetFileAttributesExW", "GetFileInformationByHandle",
        "GetFileInformationByHandleEx", "GetFileSizeEx", "GetFileType", "GetFinalPathNameByHandleW",
    },
    "device request": {"GetConsoleMode", "DeviceIoControl"},
    "close": {"CloseHandle", "FindClose"},
}
KIND_OF = {name: kind for kind, names in KINDS.items() for name in names}
# SetFileInformationByHandle's classes: FileBasicInfo 0, FileRenameInfo 3,
# FileDispositionInfo 4, FileRenameInfoEx 0x16.
SET_INFO_KIND = {0x0: "attributes and information", 0x3: "rename or remove", 0x4: "rename or remove",
                 0x16: "rename or remove"}

CALL = re.compile(r"^(?:[0-9.]+:)?([0-9a-f]+):Call (KERNEL32|ntdll)\.(\w+)\(([^)]*)\).* ret=([0-9a-f]+)$")
# The program's image: Wine loads a 64-bit program at 0x140000000.
IMAGE = (0x140000000, 0x150000000)


def main():
    win32 = collections.defaultdict(collections.Counter)  # per thread: function -> calls
    nt = collections.defaultdict(collections.Counter)     # per thread: NT function -> calls
    volume = collections.Counter()                        # per thread: volume-information queries
    runner = None
    for line in sys.stdin:
        if ":Call " not in line:
            continue
        m = CALL.match(line.rstrip("\n"))
        if not m:
            continue
        thread, dll, name, args, ret = m.groups()
        if dll == "ntdll":
            if name.startswith("Nt"):
                nt[thread][name] += 1
                # NtQueryVolumeInformationFile(handle, io, info, length, class):
                # FileFsVolumeInformation (1) is the query that Wine answers
                # through its mount manager.
                if name == "NtQueryVolumeInformationFile" and args.split(",")[-1].strip().endswith("00000001"):
                    volume[thread] += 1
            continue
        if not IMAGE[0] <= int(ret, 16) < IMAGE[1]:
            continue
        if name == "SetFileInformationByHandle":
            info_class = int(args.split(",")[1], 16)
            name = f"SetFileInformationByHandle/{info_class:#x}"
        win32[thread][name] += 1
        if runner is None and name == "FindFirstFileExW" and "Protol" in line:
            runner = thread
    if runner is None:
        sys.exit("wine_calls.py: no thread listed Protol in the trace")
    kinds = collections.Counter()
    other = collections.Counter()
    for name, n in win32[runner].items():
        if name.startswith("SetFileInformationByHandle/"):
            kind = SET_INFO_KIND.get(int(name.split("/")[1], 16))
        else:
            kind = KIND_OF.get(name)
        if kind:
            kinds[kind] += n
        else:
            other[name] += n
    print(json.dumps({
        "file calls": {kind: kinds[kind] for kind in KINDS},
        "by function": dict(sorted((k, v) for k, v in win32[runner].items() if k not in other)),
        "NT calls": sum(nt[runner].values()),
        # Every open of a file or folder, those that KERNEL32 makes within
        # a call (MoveFileExW's of its source) among them.
        "NT opens": nt[runner]["NtCreateFile"] + nt[runner]["NtOpenFile"],
        "volume queries": volume[runner],
    }))


if __name__ == "__main__":
    main()

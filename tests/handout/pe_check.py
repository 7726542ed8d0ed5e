#!/usr/bin/env python3
"""Checks a Windows program as far as it can be checked without Windows.

  pe_check.py PROGRAM x86_64|arm64

Read from the file itself: a PE32+ program (not a DLL) for the processor,
for the console subsystem (a program of the windowed one gets no console
and prints nothing in cmd or PowerShell), and every DLL it loads, at start
or delayed, is one that every Windows 10 has: KERNEL32.dll, msvcrt.dll or
one of the UCRT's api-ms-win-* sets, names compared without case. A C++
runtime DLL (libc++, libstdc++, libwinpthread, the MSVC runtime) or any
other one would stop the program from starting on a machine that lacks it.
Prints a line per problem and exits 1 when there is any.
"""
import struct
import sys

MACHINE = {"x86_64": 0x8664, "arm64": 0xAA64}
PE32_PLUS = 0x20B
SUBSYSTEM_CONSOLE = 3
FILE_EXECUTABLE_IMAGE = 0x0002
FILE_DLL = 0x2000
IMPORT_DIRECTORY = 1
DELAY_IMPORT_DIRECTORY = 13
ALLOWED = {"kernel32.dll", "msvcrt.dll"}
ALLOWED_PREFIX = "api-ms-win-"


class Image:
    """The sections of a PE file, to read what a virtual address points at."""

    def __init__(self, data, sections):
        self.data = data
        self.sections = sections  # (virtual address, virtual size, raw size, raw offset)

    def offset(self, rva):
        for va, vsize, rsize, raw in self.sections:
            if va <= rva < va + max(vsize, rsize):
                if rva - va >= rsize:
                    raise ValueError("address %#x lies in no bytes of the file" % rva)
                return raw + rva - va
        raise ValueError("address %#x lies in no section" % rva)

    def c_string(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii", "replace")

    def u32s(self, rva, count):
        return struct.unpack_from("<%dI" % count, self.data, self.offset(rva))


def dlls(image, rva, size, entry_size, name_field):
    """The DLL names of an import table of `entry_size`-byte entries, ended by
    one of zeros; the name's address is the `name_field`th 32-bit word."""
    names = []
    if rva == 0 or size == 0:
        return names
    while True:
        words = image.u32s(rva, entry_size // 4)
        if not any(words):
            return names
        names.append(image.c_string(words[name_field]))
        rva += entry_size


def check(path, cpu):
    data = open(path, "rb").read()
    if data[:2] != b"MZ":
        return ["no MZ header: no Windows program"]
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return ["no PE signature at %#x" % pe]
    machine, n_sections, _, _, _, opt_size, characteristics = struct.unpack_from("<HHIIIHH", data, pe + 4)
    problems = []
    if machine != MACHINE[cpu]:
        problems.append("built for machine %#06x, not %s (%#06x)" % (machine, cpu, MACHINE[cpu]))
    if not characteristics & FILE_EXECUTABLE_IMAGE or characteristics & FILE_DLL:
        problems.append("no program (characteristics %#06x)" % characteristics)
    opt = pe + 24
    magic = struct.unpack_from("<H", data, opt)[0]
    if magic != PE32_PLUS:
        problems.append("optional header magic %#x, not PE32+ (%#x)" % (magic, PE32_PLUS))
        return problems
    subsystem = struct.unpack_from("<H", data, opt + 68)[0]
    if subsystem != SUBSYSTEM_CONSOLE:
        problems.append("subsystem %d, not the console's (%d)" % (subsystem, SUBSYSTEM_CONSOLE))
    n_dirs = struct.unpack_from("<I", data, opt + 108)[0]
    directories = [struct.unpack_from("<II", data, opt + 112 + 8 * i) for i in range(min(n_dirs, 16))]
    sections = []
    for i in range(n_sections):
        vsize, va, rsize, raw = struct.unpack_from("<IIII", data, opt + opt_size + 40 * i + 8)
        sections.append((va, vsize, rsize, raw))
    image = Image(data, sections)
    loaded = []
    try:
        if len(directories) > IMPORT_DIRECTORY:
            loaded += dlls(image, *directories[IMPORT_DIRECTORY], 20, 3)
        if len(directories) > DELAY_IMPORT_DIRECTORY:
            loaded += ["%s (delayed)" % d for d in dlls(image, *directories[DELAY_IMPORT_DIRECTORY], 32, 1)]
    except (ValueError, struct.error) as e:
        problems.append("the import tables cannot be read: %s" % e)
        return problems
    if not loaded:
        problems.append("loads no DLL: no import table read")
    for dll in loaded:
        name = dll.split(" ")[0].lower()
        if name not in ALLOWED and not name.startswith(ALLOWED_PREFIX):
            problems.append("loads %s, which not every Windows has" % dll)
    return problems


def main():
    path, cpu = sys.argv[1:3]
    problems = check(path, cpu)
    for p in problems:
        print("FAIL: %s: %s" % (path, p))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

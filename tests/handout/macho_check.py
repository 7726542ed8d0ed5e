#!/usr/bin/env python3
"""Checks a macOS program as far as it can be checked without a Mac.

  macho_check.py PROGRAM arm64|x86_64 MIN_MACOS

Read from the file itself: a 64-bit Mach-O program for the processor; the
only library it loads is libSystem; it states MIN_MACOS (say 11.0) as the
lowest macOS it runs on; it takes none of the Linux calls that the code has
POSIX paths beside (mremap, linkat, program_invocation_short_name); and its
code signature, where it has one, is ad hoc and matches every page it
covers. An arm64 program must have one: Apple silicon starts no program
without. Prints a line per problem and exits 1 when there is any.
"""
import hashlib
import struct
import sys

CPU = {"arm64": 0x0100000C, "x86_64": 0x01000007}
MH_MAGIC_64 = 0xFEEDFACF
MH_EXECUTE = 2
LC_SYMTAB = 0x2
LC_CODE_SIGNATURE = 0x1D
LC_BUILD_VERSION = 0x32
# Every way of naming a library to load.
LC_DYLIBS = {0xC, 0x20, 0x80000018, 0x8000001F, 0x80000023}
PLATFORM_MACOS = 1
CS_SUPERBLOB = 0xFADE0CC0
CS_CODEDIRECTORY = 0xFADE0C02
CS_ADHOC = 0x2
HASHES = {1: hashlib.sha1, 2: hashlib.sha256}
LINUX_CALLS = {"_mremap", "_linkat", "_program_invocation_short_name"}


def version(v):
    return "%d.%d" % (v >> 16, (v >> 8) & 0xFF) + (".%d" % (v & 0xFF) if v & 0xFF else "")


def c_string(data, at):
    end = data.index(b"\0", at)
    return data[at:end].decode("utf-8", "replace")


def check_signature(data, offset, size, problems):
    blob = data[offset:offset + size]
    magic, _, count = struct.unpack_from(">III", blob, 0)
    if magic != CS_SUPERBLOB:
        problems.append("the code signature is no signature blob")
        return False
    for i in range(count):
        _, at = struct.unpack_from(">II", blob, 12 + 8 * i)
        if struct.unpack_from(">I", blob, at)[0] != CS_CODEDIRECTORY:
            continue
        (_, _, _, flags, hash_offset, _, _, n_code, code_limit, hash_size, hash_type, _,
         page_log) = struct.unpack_from(">IIIIIIIIIBBBB", blob, at)
        if not flags & CS_ADHOC:
            problems.append("the code signature is not ad hoc (flags %#x)" % flags)
        if hash_type not in HASHES:
            problems.append("the code signature's hash type %d is unknown" % hash_type)
            return False
        page = 1 << page_log
        for n in range(n_code):
            start = n * page
            piece = data[start:min(start + page, code_limit)]
            want = blob[at + hash_offset + n * hash_size:at + hash_offset + (n + 1) * hash_size]
            if HASHES[hash_type](piece).digest()[:hash_size] != want:
                problems.append("the code signature does not match page %d: the file changed after signing" % n)
                return False
        if n_code * page < code_limit:
            problems.append("the code signature covers less than its own limit")
        return True
    problems.append("the code signature holds no code directory")
    return False


def main():
    path, cpu, min_macos = sys.argv[1:4]
    data = open(path, "rb").read()
    problems = []
    magic, cputype, _, filetype, ncmds, _, _, _ = struct.unpack_from("<IiiIIIII", data, 0)
    if magic != MH_MAGIC_64:
        print("FAIL: %s: no 64-bit Mach-O file" % path)
        return 1
    if cputype != CPU[cpu]:
        problems.append("built for processor %#x, not %s" % (cputype, cpu))
    if filetype != MH_EXECUTE:
        problems.append("no program (file type %d)" % filetype)
    dylibs, minimums, signed, imports = [], [], False, set()
    at = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, at)
        if cmd in LC_DYLIBS:
            dylibs.append(c_string(data, at + struct.unpack_from("<I", data, at + 8)[0]))
        elif cmd == LC_BUILD_VERSION:
            platform, minos = struct.unpack_from("<II", data, at + 8)
            if platform == PLATFORM_MACOS:
                minimums.append(version(minos))
        elif cmd == LC_CODE_SIGNATURE:
            signed = check_signature(data, *struct.unpack_from("<II", data, at + 8), problems)
        elif cmd == LC_SYMTAB:
            symoff, nsyms, stroff, _ = struct.unpack_from("<IIII", data, at + 8)
            for i in range(nsyms):
                strx, ntype, _, _, _ = struct.unpack_from("<IBBHQ", data, symoff + 16 * i)
                # External, not defined here, no debugging entry.
                if ntype & 0xE0 == 0 and ntype & 0x0E == 0 and ntype & 0x01:
                    imports.add(c_string(data, stroff + strx))
        at += size
    if dylibs != ["/usr/lib/libSystem.B.dylib"]:
        problems.append("loads %s, not libSystem alone" % (dylibs or "nothing"))
    if minimums != [min_macos]:
        problems.append("states macOS %s as its lowest, not %s" % (minimums or "nothing", min_macos))
    if not imports:
        problems.append("takes nothing from libSystem: no symbol table read")
    for call in sorted(imports & LINUX_CALLS):
        problems.append("takes %s, a Linux call" % call)
    if cpu == "arm64" and not signed and not any("signature" in p for p in problems):
        problems.append("has no code signature, without which Apple silicon does not start it")
    for p in problems:
        print("FAIL: %s: %s" % (path, p))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

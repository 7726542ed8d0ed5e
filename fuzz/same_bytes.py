#!/usr/bin/env python3
"""Runs two builds of the programs of the table of languages (languages.bzl)
over the same inputs and compares what they write, file by file and console
byte by console byte.

  same_bytes.py REF_BIN_DIR NEW_BIN_DIR [--corpus DIR] [--mutants N] [--seed S]
                [--sets SETS] [--not-stderr]

REF_BIN_DIR and NEW_BIN_DIR each hold the programs (for instance a build of
main and build/release/programs); a program that only one of them holds (a
language added since) is named and left out. The inputs, each set a ./Protol
folder in a scratch place:
  corpus      every .proto under --corpus (default ../shared/corpus), flat
  cases       each golden end-to-end case's folder; then fuzz/regressions
  hostile     broken and odd schemas: bad bytes, unterminated tokens, deep
              nesting, long lines, odd entries (a folder, a FIFO, a dangling link)
  mutants     N corpus files (default 3000), each cut short, with a byte
              flipped, dropped, doubled or put in, or with a piece of it copied
              elsewhere
--not-stderr leaves standard error out of the comparison (the exit status,
the console and the files are still compared), for a build that says more
there than the other. Both builds run in the same folder, one after the other, so that they list it
alike; each program of each build runs into a fresh output folder, then again
over its own earlier output, as every build after the first runs it. Prints one line per set and every difference; exits 1 when any.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def table_of_languages():
    """Each program of languages.bzl and its output folder, in the table's order."""
    with open(os.path.join(ROOT, "languages.bzl"), encoding="utf-8") as f:
        rows = re.findall(r'^    \("[^"]*", "([^"]*)", "([^"]*)", "[^"]*"\),$', f.read(), re.M)
    return dict(rows)


PROGRAMS = table_of_languages()


def protos(top):
    out = []
    for d, _, names in os.walk(top):
        for n in sorted(names):
            if n.endswith(".proto"):
                out.append(os.path.join(d, n))
    return sorted(out)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def outputs(folder):
    if not os.path.isdir(folder):
        return None
    return {n: read(os.path.join(folder, n)) for n in sorted(os.listdir(folder))}


def run(binary, work, out_dir, again=False):
    """A run into a fresh output folder, or, `again`, a second run over the first one's output."""
    shutil.rmtree(os.path.join(work, out_dir), ignore_errors=True)
    if again:
        subprocess.run([binary], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    r = subprocess.run([binary], cwd=work, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    files = outputs(os.path.join(work, out_dir))
    shutil.rmtree(os.path.join(work, out_dir), ignore_errors=True)
    return r.returncode, r.stdout, r.stderr, files


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def compare(name, work, ref, new):
    """Each program of both builds into a fresh output folder, then over its own earlier output."""
    problems = []
    for program, out_dir in PROGRAMS.items():
        for again in (False, True):
            a = run(os.path.join(ref, program), work, out_dir, again)
            b = run(os.path.join(new, program), work, out_dir, again)
            what = "%s %s%s" % (name, program, " (over its earlier output)" if again else "")
            problems.extend(differences(what, a, b))
    return problems


# Whether standard error is compared (see --not-stderr).
COMPARE_STDERR = True


def differences(what, a, b):
    """What differs between two runs' exit status, console, standard error and files."""
    problems = []
    labels = ("exit status", "console", "standard error")[:3 if COMPARE_STDERR else 2]
    for label, x, y in zip(labels, a[:3], b[:3]):
        if x != y:
            where = ""
            if isinstance(x, bytes):
                i = first_difference(x, y)
                where = " at byte %d: %r / %r" % (i, x[max(0, i - 40):i + 40], y[max(0, i - 40):i + 40])
            problems.append("%s: %s differs%s" % (what, label, where))
    fa, fb = a[3] or {}, b[3] or {}
    if (a[3] is None) != (b[3] is None):
        problems.append("%s: output folder made by one build only" % what)
    for f in sorted(set(fa) | set(fb)):
        if fa.get(f) != fb.get(f):
            x, y = fa.get(f, b""), fb.get(f, b"")
            problems.append("%s: %s differs at byte %d" % (what, f, first_difference(x, y)))
    return problems


def fill(folder, files):
    """files: name -> bytes, or a callable making the entry at a path."""
    protol = os.path.join(folder, "Protol")
    os.makedirs(protol)
    for n, content in files.items():
        path = os.path.join(protol, n)
        if callable(content):
            content(path)
        else:
            with open(path, "wb") as f:
                f.write(content)


def hostile():
    rng = random.Random(7)
    deep = 1000000
    cases = {
        "deep_messages": b"message M {\n" * deep + b"}\n" * deep,
        "deep_braces": b"option (o) = {" + b" a {" * deep + b" }" * deep + b" };\n",
        "deep_values": b"option (o) = {" + b" a: {" * deep + b" }" * deep + b" };\n",
        "deep_lists": b"option (o) = {" + b" a: [{" * deep + b" }]" * deep + b" };\n",
        "deep_field_option": b"message M { int32 f = 1 [(o) = {" + b" a: {" * deep + b"}" * deep + b"}]; }\n",
        "deep_999": b"message M {\n" * 999 + b"}\n" * 999,
        "deep_1000": b"message M {\n" * 1000 + b"}\n" * 1000,
        "deep_1001": b"message M {\n" * 1001 + b"}\n" * 1001,
        "nested_200": b"message M {\n" * 200 + b"}\n" * 200,
        "binary_noise": bytes(rng.randrange(256) for _ in range(1 << 20)),
        "nul_between": b"message A {}\n\0message B {}\n",
        "nul_comment": b"// a\0b\nmessage A {}\n",
        "nul_string": b"option x = \"a\0b\";\n",
        "utf8_string": b"syntax = \"proto3\";\noption java_package = \"caf\xe9\";\n",
        "utf8_line_comment": b"// caf\xe9\nmessage A {}\n",
        "utf8_block_comment": b"message A {}\n/* \xff\xfe */\n",
        "utf8_ident": b"message Caf\xe9 {}\n",
        "overlong": b"// \xc0\xaf\nmessage A {}\n",
        "surrogate": b"// \xed\xa0\x80\nmessage A {}\n",
        "above_max": b"option x = \"\xf4\x90\x80\x80\";\n",
        "cut_at_end": b"message A {}\n// caf\xc3",
        "open_block": b"message A {}\n/* never closed\n",
        "open_block_star": b"message A {}\n/*",
        "open_string": b"message A {}\noption x = \"never closed",
        "open_string_backslash": b"option x = \"abc\\",
        "lone_slash": b"message A {}\n/",
        "lone_cr": b"syntax = \"proto3\";\renum E {\r  A = 0;\r}\rmessage M {\r  int32 a = 1;\r}\r",
        "cr_in_comment": b"// one\rtwo\r\nenum E { A = 0; }\n",
        "long_line": b"message M {" + b"".join(b" int32 f%d = %d;" % (i, i) for i in range(1, 400001)) + b" }",
        "long_comment": b"//" + b"x" * 10000000 + b"\nenum E { A = 0; }\n",
        "far_error": b"/*" + "\u00e9".encode() * 3000000 + b"*/ %",
        "many_problems": b"".join(b"message A%d { int32 f = 08; } \xff\n" % i for i in range(300)),
        "bad_after_many": b"\xff" * 99 + b"\n\"open",
        "bom": b"\xef\xbb\xbf// doc\nenum E { A = 0; }\nmessage M { int32 a = 1; }\n",
        "bom_error": b"\xef\xbb\xbf message {",
        "empty": b"",
        "numbers": b"enum E { A = -1; B = - 1; C = 0x1F; D = 0X1f; E = 010; F = 9223372036854775807; "
                   b"G = -9223372036854775808; H = 0xFFFFFFFFFFFFFFFF; }\n",
        "number_too_big": b"enum E { A = 9223372036854775808; }\n",
        "hex_too_big": b"enum E { A = 0x10000000000000000; }\n",
        "float_value": b"enum E { A = 1.5; }\n",
        "plus_value": b"enum E { A = +1; }\n",
        "octal_bad": b"enum E { A = 08; }\n",
        "hex_empty": b"enum E { A = 0x; }\n",
        "glued": b"enum E { A = 12abc; }\n",
        "exponent": b"option x = 1e; option y = 1e+5; option z = .5;\n",
        "escapes": b"option x = \"\\x41\\101\\u00e9\\U0001F600\\n\" 'y\\'';\nimport \"a\\0.proto\";\n",
        "bad_escape": b"option x = \"\\q\\x\\u12\";\n",
        "comments": b"// a\n// b\n/* c */ // d\nenum E { // e\n A = 0; // f\n /* g */ B = 1; }\n"
                    b"message M { // h\n}\n// i\n\n// j\nenum F {}\n/* k\n l */ enum G { X = 0; } /* m */\n",
        "comment_runs": b"option x = 1; // a\n// b\n//c\n\n// d\r\n\t// e\nenum E { A = 0; // t1\n // t2\n B = 1; }\n"
                        b"message M { // c1\n  // c2\n  int32 a = 1; // t3\n  // c3\n  //\n  /* b1 */ // c4\n}\n"
                        b"// l1\n/* b2\n */\n// l2\nenum F { X = 0; }\nextend // in\n // in2\n M { int32 q = 2; }\n"
                        b"message N { int32 /* x */ // y\n // z\n f = 1; }\n",
        "keywords_as_names": b"message message { message message = 1; enum enum = 2; group group = 3; "
                             b"map map = 4; oneof oneof = 5; option option = 6; export export = 7; "
                             b"reserved reserved = 8; extensions extensions = 9; extend extend = 10; }\n"
                             b"enum option { option = 0; reserved = 1; option (a) = 1; }\n",
        "visibility": b"export message A { local enum B { X = 0; } export foo = 1; }\nlocal enum C {}\n",
        "group": b"message M { optional group G = 1 { required int32 a = 2; } repeated group = 3; "
                 b"group g = 4 [deprecated = true]; }\n",
        "rpc": b"service S { rpc A (stream .a.B) returns (stream C); rpc D(E) returns (F) { option x = 1; }\n"
               b"// c\n rpc G ( H ) returns ( I ) ; }\n",
        "spaced_names": b"package a . b ;\nmessage M { a . b . C x = 1; . d . E y = 2; map < string , a . B > z = 3; }\n"
                        b"extend . foo . Bar { int32 q = 5; }\n",
        "tabs_and_ff": b"message\tM\f{\vint32\ta\t=\t1;\r\n}\n",
        "non_ascii_symbol": b"message M {} \xc3\xa9",
        "unicode_comment": "// \u00e4\u00f6\u20ac\U0001F600\nenum E { A = 0; }\n message M { int32 \u00e9 = 1; }".encode(),
    }
    cases = {n + ".proto": c for n, c in cases.items()}

    def mkdir(p):
        os.mkdir(p)

    def dangling(p):
        os.symlink("missing.proto", p)

    def fifo(p):
        os.mkfifo(p)

    cases["dir.proto"] = mkdir
    cases["dangling.proto"] = dangling
    cases["fifo.proto"] = fifo
    cases[".proto"] = b"message M { int32 a = 1; }\n"
    cases["x.proto.proto"] = b"enum E { A = 0; }\n"
    return cases


def mutate(rng, data):
    if not data:
        return bytes([rng.randrange(256)])
    i = rng.randrange(len(data))
    pick = rng.random()
    interesting = b"{}()[]<>;=,.:-+/*\"'\\\n\r\t \0\x80\xc3\xff0x9aZ_"
    if pick < 0.2:
        return data[:i]
    if pick < 0.4:
        return data[:i] + bytes([data[i] ^ (1 << rng.randrange(8))]) + data[i + 1:]
    if pick < 0.55:
        return data[:i] + data[i + 1:]
    if pick < 0.7:
        return data[:i] + bytes([rng.choice(interesting)]) + data[i:]
    if pick < 0.8:
        return data[:i] + data[i:i + 1] + data[i:]
    j = rng.randrange(len(data))
    n = rng.randrange(1, 64)
    return data[:i] + data[j:j + n] + data[i:]


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("ref")
    p.add_argument("new")
    p.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus"))
    p.add_argument("--mutants", type=int, default=3000)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--sets", default="corpus,cases,hostile,mutants")
    p.add_argument("--not-stderr", action="store_true")
    args = p.parse_args()
    global COMPARE_STDERR
    COMPARE_STDERR = not args.not_stderr
    ref, new = os.path.abspath(args.ref), os.path.abspath(args.new)
    for program in list(PROGRAMS):
        held = [d for d in (ref, new) if os.path.isfile(os.path.join(d, program))]
        if len(held) < 2:
            print("%s: only in %s, left out" % (program, " and ".join(held) or "neither"))
            del PROGRAMS[program]
    sets = args.sets.split(",")
    corpus = protos(args.corpus) if os.path.isdir(args.corpus) else []
    scratch = tempfile.mkdtemp(prefix="same-bytes-")
    problems = []
    try:
        def check(name, files):
            work = os.path.join(scratch, name)
            fill(work, files)
            found = compare(name, work, ref, new)
            print("%-8s %6d entries: %s" % (name, len(files), "same" if not found else "%d differences" % len(found)))
            problems.extend(found)

        if "corpus" in sets:
            check("corpus", {os.path.relpath(f, args.corpus).replace("/", "__"): read(f) for f in corpus})
        if "cases" in sets:
            # Each golden case as it stands (its odd entries included), then
            # the kept fuzz inputs in one folder.
            cases = os.path.join(ROOT, "tests", "e2e", "cases")
            same = ran = 0
            for case in sorted(os.listdir(cases)):
                if not os.path.isdir(os.path.join(cases, case, "Protol")):
                    continue
                work = os.path.join(scratch, "case-" + case)
                shutil.copytree(os.path.join(cases, case, "Protol"), os.path.join(work, "Protol"), symlinks=True)
                found = compare("case " + case, work, ref, new)
                ran += 1
                same += not found
                problems.extend(found)
            print("%-8s %6d folders: %d the same" % ("cases", ran, same))
            regressions = os.path.join(ROOT, "fuzz", "regressions")
            check("kept", {n + ".proto": read(os.path.join(regressions, n))
                           for n in sorted(os.listdir(regressions)) if not n.startswith("README")})
        if "hostile" in sets:
            check("hostile", hostile())
        if "mutants" in sets and corpus:
            rng = random.Random(args.seed)
            files = {}
            for k in range(args.mutants):
                data = read(rng.choice(corpus))
                for _ in range(rng.choice((1, 1, 1, 2, 4))):
                    data = mutate(rng, data)
                files["m%05d.proto" % k] = data
            check("mutants", files)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for line in problems[:200]:
        print(line)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

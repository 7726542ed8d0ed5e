#!/usr/bin/env python3
"""Makes the input folders of the benchmark.

  make_workload.py corpus CORPUS_DIR OUT_DIR [--linkable LIST]
      Copies every .proto file under CORPUS_DIR into the flat folder OUT_DIR,
      named after its path ("a/b/c.proto" becomes "a__b__c.proto"). Imports of
      files that are in the corpus are rewritten to the flat names, so that
      protoc can compile a flat copy with one -I. With --linkable, only the
      files named in LIST (paths relative to CORPUS_DIR) are copied.

  make_workload.py synthetic OUT_DIR [--files N] [--size BYTES] [--seed S]
      Writes N self-contained schemas of about BYTES each (default 2,000 of
      20 KB): comments, enums, messages with scalar, message, repeated, map and
      oneof fields, nested types and a service, all types defined in the file,
      so that protoc compiles them without imports.

  make_workload.py dense OUT_DIR [--size BYTES]
      Writes one schema of about BYTES (default 100 MB) made of small
      declarations only: per message one comment line, 20 int32 fields, then
      an enum of two values. Nearly every byte is a field, so the run's cost
      per element shows, not its cost per byte of comment.

  make_workload.py linkable CORPUS_DIR OUT_LIST
      Finds the corpus files that protoc compiles together in one run: first
      each file alone, with the corpus folders as import roots (a file whose
      imports are not in the corpus fails), then all survivors at once in a
      flat copy, dropping the files protoc names in errors (symbols defined
      twice across files) until the run succeeds. The result is closed under
      imports. Writes the paths, relative to CORPUS_DIR, one a line.

  make_workload.py peers CORPUS_DIR OUT_DIR [--list LIST] [--sample N]
                         [--also LIST]...
      Lays out the folder that bench/peers.sh runs each tool in:
        tree/              every schema at its import path, the include roots
                           of the corpus laid over one another (ROOTS, the
                           first root that holds a file winning; a later
                           file of the same import path is left out)
        base.args          protoc's arguments, one a line: -Itree and the files
        go_mappings.args   a Go import path (--go_opt=M...) for each file
                           without its own go_package, one folder one package
        files.txt          the files, as paths below tree/
        Protol/            the same files, flat, as "corpus" writes them
        layout.tsv         each file of tree/: its path below CORPUS_DIR, a
                           tab, its path below tree/
      The files are every schema of the corpus, or with --list only those that
      LIST names (paths below CORPUS_DIR, one a line; every one must be
      there); with --sample N, about N of them, evenly spaced in path order.
      Each --also LIST adds the files it names that are there to tree/ alone
      (for a tool run on a list of its own); the others stay out of base.args,
      files.txt and Protol/.
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

# Folders of the corpus that imports are written relative to.
ROOTS = ["protobuf/src", "googleapis", "data-plane-api", "xds", "protobuf"]

IMPORT = re.compile(r'^(\s*import\s+(?:public\s+|weak\s+)?)"([^"]+)"', re.M)


def flat_name(rel):
    return rel.replace("/", "__")


def corpus(args):
    chosen = None
    if args.linkable:
        with open(args.linkable) as f:
            wanted = {line.strip() for line in f if line.strip()}
        chosen = [rel for rel in all_protos(args.corpus) if rel in wanted]
    flatten(args.corpus, args.out, chosen, quiet=getattr(args, "quiet", False))


def flatten(corpus_dir, out_dir, chosen=None, quiet=False):
    """Copies the files CHOSEN (default all) of CORPUS_DIR flat into OUT_DIR."""
    files = all_protos(corpus_dir)
    # Import path -> flat name, the first root that holds it winning.
    by_import = {}
    for root in ROOTS:
        prefix = root + "/"
        for rel in files:
            if rel.startswith(prefix):
                by_import.setdefault(rel[len(prefix):], flat_name(rel))
    if chosen is None:
        chosen = files
    os.makedirs(out_dir, exist_ok=True)
    total = 0
    for rel in chosen:
        with open(os.path.join(corpus_dir, rel), "rb") as f:
            data = f.read()
        text = data.decode("utf-8", errors="surrogateescape")
        text = IMPORT.sub(lambda m: '%s"%s"' % (m.group(1), by_import.get(m.group(2), m.group(2))), text)
        out = text.encode("utf-8", errors="surrogateescape")
        with open(os.path.join(out_dir, flat_name(rel)), "wb") as f:
            f.write(out)
        total += len(out)
    if not quiet:
        print("%d files, %.1f MB in %s" % (len(chosen), total / 1e6, out_dir))


SCALARS = ["int32", "int64", "uint32", "uint64", "sint32", "sint64", "bool", "string", "bytes", "double",
           "float", "fixed32", "fixed64"]
WORDS = ("order item price customer address street city country account balance ledger invoice "
         "payment refund shipment parcel carrier route stock warehouse supplier product variant colour size "
         "weight height width discount coupon cart session token user profile avatar badge level quest reward "
         "guild member rank score match round player team season arena region server status reason note").split()


class Schema:
    """One synthetic schema file; names unique within it."""

    def __init__(self, rng, index):
        self.rng = rng
        self.index = index
        self.used = set()
        self.messages = []
        self.enums = []
        self.out = []

    def name(self, upper=True):
        while True:
            parts = [self.rng.choice(WORDS) for _ in range(self.rng.randint(1, 3))]
            if upper:
                n = "".join(p.capitalize() for p in parts)
            else:
                n = "_".join(parts)
            n += str(self.rng.randint(0, 999)) if self.rng.random() < 0.3 else ""
            if n not in self.used:
                self.used.add(n)
                return n

    def comment(self, indent):
        r = self.rng.random()
        words = " ".join(self.rng.choice(WORDS) for _ in range(self.rng.randint(3, 12)))
        if r < 0.5:
            return "%s// %s.\n" % (indent, words.capitalize())
        if r < 0.7:
            return "%s// %s,\n%s// and %s.\n" % (indent, words.capitalize(), indent, self.rng.choice(WORDS))
        if r < 0.85:
            return "%s/** %s. */\n" % (indent, words.capitalize())
        return ""

    def enum(self, indent, scope=()):
        n = self.name()
        self.enums.append(".".join(scope + (n,)))
        s = self.comment(indent) + "%senum %s {\n" % (indent, n)
        prefix = re.sub(r"(?<!^)([A-Z])", r"_\1", n).upper()
        for i in range(self.rng.randint(2, 8)):
            opt = " [deprecated = true]" if self.rng.random() < 0.05 else ""
            s += "%s  %s_%s = %d%s;\n" % (indent, prefix, self.rng.choice(WORDS).upper() + str(i), i, opt)
        return s + "%s}\n" % indent

    def field_type(self):
        r = self.rng.random()
        if r < 0.6 or not (self.messages or self.enums):
            return self.rng.choice(SCALARS)
        if r < 0.8 and self.messages:
            return self.rng.choice(self.messages)
        if self.enums:
            return self.rng.choice(self.enums)
        return self.rng.choice(SCALARS)

    def message(self, indent, depth, scope=()):
        n = self.name()
        s = self.comment(indent) + "%smessage %s {\n" % (indent, n)
        inner = indent + "  "
        number = 1
        fields = set()

        def fname():
            while True:
                f = self.name(upper=False)
                if f not in fields:
                    fields.add(f)
                    return f

        if depth < 2 and self.rng.random() < 0.3:
            s += self.enum(inner, scope + (n,))
        if depth < 2 and self.rng.random() < 0.3:
            s += self.message(inner, depth + 1, scope + (n,))
        for _ in range(self.rng.randint(3, 14)):
            r = self.rng.random()
            trailing = "  // %s\n" % self.rng.choice(WORDS) if self.rng.random() < 0.2 else "\n"
            if r < 0.75:
                label = "repeated " if self.rng.random() < 0.2 else ""
                s += self.comment(inner) if self.rng.random() < 0.2 else ""
                s += "%s%s%s %s = %d;%s" % (inner, label, self.field_type(), fname(), number, trailing)
                number += 1
            elif r < 0.85:
                s += "%smap<string, %s> %s = %d;%s" % (inner, self.field_type(), fname(), number, trailing)
                number += 1
            else:
                s += "%soneof %s {\n" % (inner, fname())
                for _ in range(self.rng.randint(2, 4)):
                    s += "%s  %s %s = %d;\n" % (inner, self.rng.choice(SCALARS), fname(), number)
                    number += 1
                s += "%s}\n" % inner
        if self.rng.random() < 0.1:
            s += "%sreserved %d to %d;\n" % (inner, number + 10, number + 20)
        self.messages.append(".".join(scope + (n,)))
        return s + "%s}\n" % indent

    def service(self):
        s = self.comment("") + "service %sService {\n" % self.name()
        for _ in range(self.rng.randint(2, 6)):
            a, b = self.rng.choice(self.messages), self.rng.choice(self.messages)
            s += self.comment("  ")
            s += "  rpc %s(%s) returns (%s) {\n    option deprecated = false;\n  }\n" % (self.name(), a, b)
        return s + "}\n"

    def text(self, size):
        pkg = "synth.%s.p%04d" % (self.rng.choice(WORDS), self.index)
        s = ("// Synthetic schema %d, made by bench/make_workload.py.\n"
             "syntax = \"proto3\";\n\npackage %s;\n\noption java_multiple_files = true;\n"
             "option go_package = \"example.com/synth/p%04d\";\n\n") % (self.index, pkg, self.index)
        parts = [s]
        length = len(s)
        while length < size - 600:
            part = self.enum("") if self.rng.random() < 0.25 else self.message("", 0)
            parts.append(part + "\n")
            length += len(part) + 1
        parts.append(self.service())
        return "".join(parts)


def synthetic(args):
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(args.seed)
    total = 0
    for i in range(args.files):
        data = Schema(rng, i).text(args.size).encode()
        with open(os.path.join(args.out, "synth_%04d.proto" % i), "wb") as f:
            f.write(data)
        total += len(data)
    print("%d files, %.1f MB in %s" % (args.files, total / 1e6, args.out))


def dense(args):
    os.makedirs(args.out, exist_ok=True)
    path = os.path.join(args.out, "dense.proto")
    total = 0
    with open(path, "w") as f:
        head = 'syntax = "proto3";\npackage dense;\n\n'
        f.write(head)
        total += len(head)
        i = 0
        while total < args.size:
            block = ["// Message %d.\nmessage M%d {\n" % (i, i)]
            block += ["  int32 f%d = %d;\n" % (k, k) for k in range(1, 21)]
            block.append("}\nenum E%d {\n  E%d_A = 0;\n  E%d_B = 1;\n}\n" % (i, i, i))
            text = "".join(block)
            f.write(text)
            total += len(text)
            i += 1
    print("1 file, %.1f MB, %d messages of 20 fields in %s" % (total / 1e6, i, path))


def all_protos(corpus_dir):
    files = []
    for top, dirs, names in os.walk(corpus_dir):
        dirs.sort()
        for n in sorted(names):
            if n.endswith(".proto"):
                files.append(os.path.relpath(os.path.join(top, n), corpus_dir))
    return files


def linkable(args):
    includes = ["-I" + r for r in ROOTS]
    alone = []
    for rel in all_protos(args.corpus):
        r = subprocess.run(["protoc"] + includes + ["-o", "/dev/null", rel], cwd=args.corpus,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if r.returncode == 0:
            alone.append(rel)
    chosen = list(alone)
    for _ in range(50):
        work = tempfile.mkdtemp(prefix="linkable-")
        try:
            with open(os.path.join(work, "list"), "w") as f:
                f.write("\n".join(chosen) + "\n")
            corpus(argparse.Namespace(corpus=args.corpus, out=os.path.join(work, "flat"),
                                      linkable=os.path.join(work, "list"), quiet=True))
            names = sorted(os.listdir(os.path.join(work, "flat")))
            r = subprocess.run(["protoc", "-Iflat", "-o", "/dev/null"] + ["flat/" + n for n in names], cwd=work,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        finally:
            shutil.rmtree(work)
        if r.returncode == 0:
            break
        bad = set(re.findall(r"^([^:\s]+\.proto)", r.stderr, re.M))
        before = len(chosen)
        chosen = [rel for rel in chosen if flat_name(rel) not in bad]
        if len(chosen) == before:
            sys.exit("protoc fails on the chosen files and names none of them:\n" + r.stderr[:2000])
    else:
        sys.exit("no set of corpus files that protoc compiles together found")
    with open(args.out, "w") as f:
        f.write("\n".join(chosen) + "\n")
    print("%d of the corpus files compile alone, %d together" % (len(alone), len(chosen)))


GO_PACKAGE = re.compile(r"^\s*option\s+go_package\s*=", re.M)


def import_path(rel):
    """The root that holds a schema first (its index in ROOTS, len(ROOTS) for
    the corpus folder itself) and the path it is imported by below it."""
    for i, root in enumerate(ROOTS):
        if rel.startswith(root + "/"):
            return i, rel[len(root) + 1:]
    return len(ROOTS), rel


def read_list(path):
    """The paths a list names, one a line, each below the corpus folder."""
    with open(path) as f:
        paths = [line.strip() for line in f if line.strip()]
    for rel in paths:
        # A path that climbs out would be copied to a place outside tree/.
        if os.path.isabs(rel) or ".." in rel.split("/") or os.path.normpath(rel) != rel:
            sys.exit("%s: %s is not a path below the corpus folder" % (path, rel))
    return list(dict.fromkeys(paths))


def peers(args):
    if args.list:
        files = read_list(args.list)
        missing = [rel for rel in files if not os.path.isfile(os.path.join(args.corpus, rel))]
        if missing:
            sys.exit("%s: %d of its %d files are not in %s: %s%s" % (
                args.list, len(missing), len(files), args.corpus, ", ".join(missing[:3]),
                ", ..." if len(missing) > 3 else ""))
        files.sort()
    else:
        files = all_protos(args.corpus)
    if args.sample and len(files) > args.sample:
        step = len(files) / args.sample
        files = [files[int(i * step)] for i in range(args.sample)]
    also = [rel for path in args.also for rel in read_list(path)
            if os.path.isfile(os.path.join(args.corpus, rel))]
    placed = place(files)  # import path -> corpus path, the earlier root first
    shadowed = len(files) - len(placed)
    names = sorted(placed)
    # The main files keep their import paths; a listed file adds its own
    # where no main file holds it.
    in_tree = dict(placed)
    for name, rel in place(also).items():
        in_tree.setdefault(name, rel)
    os.makedirs(args.out)
    tree = os.path.join(args.out, "tree")
    for name in sorted(in_tree):
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        shutil.copyfile(os.path.join(args.corpus, in_tree[name]), os.path.join(tree, name))
    with open(os.path.join(args.out, "layout.tsv"), "w") as f:
        f.write("".join("%s\t%s\n" % (in_tree[name], name) for name in sorted(in_tree)))
    with open(os.path.join(args.out, "files.txt"), "w") as f:
        f.write("".join("tree/%s\n" % name for name in names))
    with open(os.path.join(args.out, "base.args"), "w") as f:
        f.write("-Itree\n" + "".join("tree/%s\n" % name for name in names))
    with open(os.path.join(args.out, "go_mappings.args"), "w") as f:
        for name in names:
            with open(os.path.join(tree, name), "rb") as schema:
                text = schema.read().decode("utf-8", errors="replace")
            if not GO_PACKAGE.search(text):
                f.write("--go_opt=M%s=example.com/peers/%s\n" % (name, os.path.dirname(name) or "root"))
    flatten(args.corpus, os.path.join(args.out, "Protol"), sorted(placed.values()), quiet=True)
    print("%d files in %s/tree and %s/Protol%s%s" % (
        len(names), args.out, args.out,
        " (%d left out: the import path of another)" % shadowed if shadowed else "",
        ", %d more in tree/ for the rows' own lists" % (len(in_tree) - len(names)) if len(in_tree) > len(names)
        else ""))


def place(files):
    """Import path -> corpus path of FILES, the file of the earliest root
    winning where two share an import path."""
    placed = {}
    for (_, name), rel in sorted((import_path(rel), rel) for rel in files):
        placed.setdefault(name, rel)
    return placed


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="cmd", required=True)
    c = sub.add_parser("corpus")
    c.add_argument("corpus")
    c.add_argument("out")
    c.add_argument("--linkable")
    s = sub.add_parser("synthetic")
    s.add_argument("out")
    s.add_argument("--files", type=int, default=2000)
    s.add_argument("--size", type=int, default=20000)
    s.add_argument("--seed", type=int, default=1)
    d = sub.add_parser("dense")
    d.add_argument("out")
    d.add_argument("--size", type=int, default=100 << 20)
    k = sub.add_parser("linkable")
    k.add_argument("corpus")
    k.add_argument("out")
    e = sub.add_parser("peers")
    e.add_argument("corpus")
    e.add_argument("out")
    e.add_argument("--sample", type=int)
    e.add_argument("--list")
    e.add_argument("--also", action="append", default=[])
    args = p.parse_args()
    if args.cmd == "corpus":
        corpus(args)
    elif args.cmd == "synthetic":
        synthetic(args)
    elif args.cmd == "dense":
        dense(args)
    elif args.cmd == "peers":
        peers(args)
    else:
        linkable(args)


if __name__ == "__main__":
    sys.exit(main())

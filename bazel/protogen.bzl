"""protogen: plain declarations of .proto schemas, made by a program of languages.bzl.

    load("@protogen//bazel:protogen.bzl", "protogen", "protogen_schemas")

    protogen(
        name = "config_java",
        srcs = protogen_schemas("Protol"),
        program = "@protogen//programs:tarnel",  # the default; or another program of languages.bzl
    )

protogen_schemas(folder) lists every schema of the folder that the programs
take: each file whose name ends in ".proto", those whose names start with a
dot (".proto", "..proto", ".x.proto") too, which glob(["Protol/*.proto"])
leaves out without a word.

The program runs once for all the schemas of the rule, in a folder of its
own where they are laid out as its ./Protol. Each schema gives one output,
known before the action runs: <name>/<folder>/<schema><extension>, with the
program's output folder and extension in the table of languages
(languages.bzl: Protocal_java and .java for tarnel, say), <schema> being the
file name without its final ".proto". A schema that fails fails the action,
with the program's console and diagnostics as its message, each diagnostic
naming its schema by its path in the workspace (config/Protol/shop.proto:5:3:
error: ...).
"""

load("//:languages.bzl", "LANGUAGES")

def protogen_schemas(folder = "Protol"):
    """Every schema in folder that the programs take: each file whose name ends in ".proto".

    Bazel's glob leaves a name that starts with a dot out of "*.proto" (as
    Debian's Bazel 4.2 does), while the programs take every name that ends in
    ".proto", ".proto" itself included: the other two patterns add those.
    Folders are left out, as glob does: Bazel cannot take a folder as a
    schema. A pattern that matches nothing is no error, so that a folder
    without schemas meets the rule's own message.
    """
    return native.glob(
        [folder + "/*.proto", folder + "/.*.proto", folder + "/.proto"],
        allow_empty = True,
    )

# Per program: the output folder it writes and the extension of its files.
_PROGRAMS = {program: (folder, extension) for _language, program, folder, extension in LANGUAGES}

# Run in the action's folder: $1 the output folder, $2 the program, then the
# schemas. The work folder holds the schemas' links as Protol/ and the
# output folder's link under the program's name for it; it is removed again.
_RUN = """\
set -eu
here=$PWD out=$PWD/$1 program=$PWD/$2 folder=$3
shift 3
work=$(mktemp -d "${TMPDIR:-/tmp}/protogen.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/Protol"
for schema in "$@"; do ln -s "$here/$schema" "$work/Protol/"; done
ln -s "$out" "$work/$folder"
cd "$work"
if ! "$program" >console 2>&1; then
  # A diagnostic names its schema as Protol/<name> of the work folder: named
  # instead by the schema's path in the workspace, where the user finds it.
  printf '%s\n' "$@" >schemas
  awk 'NR == FNR { name = $0; sub(".*/", "", name); path["Protol/" name] = $0; next }
       index($0, "Protol/") == 1 { at = index($0, ":"); key = substr($0, 1, at - 1)
                                   if (at > 0 && key in path) $0 = path[key] substr($0, at) }
       { print }' schemas console >&2
  exit 1
fi
"""

def _protogen_impl(ctx):
    program = ctx.executable.program
    if program.basename not in _PROGRAMS:
        fail("program must be one of %s, not %s" % (", ".join(_PROGRAMS.keys()), program.basename))
    folder, extension = _PROGRAMS[program.basename]
    if not ctx.files.srcs:
        fail("no schemas in srcs")
    outputs = []
    by_name = {}
    for schema in ctx.files.srcs:
        name = schema.basename
        if not name.endswith(".proto"):
            fail("%s is no .proto schema" % schema.short_path)
        if name in by_name:
            fail("two schemas named %s: %s and %s" % (name, by_name[name].short_path, schema.short_path))
        by_name[name] = schema
        outputs.append(ctx.actions.declare_file("%s/%s/%s%s" % (ctx.label.name, folder, name[:-len(".proto")], extension)))
    args = ctx.actions.args()
    args.add(outputs[0].dirname)
    args.add(program.path)
    args.add(folder)
    args.add_all(ctx.files.srcs)
    ctx.actions.run_shell(
        command = _RUN,
        arguments = [args],
        inputs = ctx.files.srcs,
        tools = [program],
        outputs = outputs,
        mnemonic = "Protogen",
        progress_message = "%s: declarations of %d schemas for %s" % (program.basename, len(outputs), ctx.label),
    )
    return [DefaultInfo(files = depset(outputs))]

protogen = rule(
    implementation = _protogen_impl,
    doc = "Plain declarations of .proto schemas by one of the programs of languages.bzl.",
    attrs = {
        "srcs": attr.label_list(allow_files = [".proto"], doc = "The schemas."),
        "program": attr.label(
            default = Label("//programs:tarnel"),
            executable = True,
            cfg = "exec",
            doc = "One of the programs of languages.bzl (its second column); tarnel, which writes Java, by default.",
        ),
    },
)

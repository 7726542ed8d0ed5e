"""How the C++ of this tree is built: its compiler options, one library per
folder of code, and the header of the table of languages."""

load("@rules_cc//cc:defs.bzl", "cc_library")
load("//:languages.bzl", "LANGUAGES")

PROTOGEN_COPTS = ["-std=c++20"]

# The version of the programs, as project() in CMakeLists.txt gives it.
PROTOGEN_VERSION = "0.1.0"

# What the C library offers beyond POSIX, as cmake/platform.cmake finds it.
_PLATFORM_DEFINES = select({
    "@platforms//os:linux": ["PROTOGEN_HAVE_PROGRAM_INVOCATION_SHORT_NAME=1"],
    "@platforms//os:macos": ["PROTOGEN_HAVE_GETPROGNAME=1"],
    "@platforms//os:freebsd": ["PROTOGEN_HAVE_GETPROGNAME=1"],
    "//conditions:default": [],
})

def protogen_library(name, deps = []):
    """The library of the folder: every .cc and .h in it."""
    cc_library(
        name = name,
        srcs = native.glob(["*.cc"]),
        hdrs = native.glob(["*.h"]),
        copts = PROTOGEN_COPTS,
        local_defines = _PLATFORM_DEFINES,
        visibility = ["//visibility:public"],
        deps = deps,
    )

def _languages_header_impl(ctx):
    rows = ["inline constexpr Language %s{\"%s\", \"%s\", \"%s\", \"%s\"};" % ((row[0],) + row) for row in LANGUAGES]
    ctx.actions.expand_template(
        template = ctx.file.template,
        output = ctx.outputs.out,
        substitutions = {
            "@LANGUAGE_ROWS@": "\n".join(rows),
            "@LANGUAGE_NAMES@": ", ".join([row[0] for row in LANGUAGES]),
            "@PROTOGEN_VERSION@": PROTOGEN_VERSION,
        },
    )

_languages_header = rule(
    implementation = _languages_header_impl,
    attrs = {
        "template": attr.label(allow_single_file = True),
        "out": attr.output(),
    },
)

def protogen_languages(name):
    """The table of languages.bzl as the C++ header languages.h (of languages.h.in), in the library name."""
    _languages_header(name = name + "_header", template = "languages.h.in", out = "languages.h")
    cc_library(
        name = name,
        hdrs = ["languages.h"],
        visibility = ["//visibility:public"],
    )

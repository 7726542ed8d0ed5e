"""How the C++ of this tree is built: its compiler options, and one library
per folder of code."""

load("@rules_cc//cc:defs.bzl", "cc_library")

PROTOGEN_COPTS = ["-std=c++20"]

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

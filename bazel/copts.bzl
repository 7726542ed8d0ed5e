"""The compiler options of every target of this tree."""

PROTOGEN_COPTS = ["-std=c++20"]

# What the C library offers beyond POSIX, as cmake/platform.cmake finds it.
PROTOGEN_PLATFORM_DEFINES = select({
    "@platforms//os:linux": ["PROTOGEN_HAVE_PROGRAM_INVOCATION_SHORT_NAME=1"],
    "@platforms//os:macos": ["PROTOGEN_HAVE_GETPROGNAME=1"],
    "@platforms//os:freebsd": ["PROTOGEN_HAVE_GETPROGNAME=1"],
    "//conditions:default": [],
})

"""The languages, one row each: the one table of them.

A row is (language, program, output folder, extension). The language names
its emitter, the folder to_<language>/ with the traits <language>.h; the
program, programs/<program>.cc, runs it, and writes the output of each
schema to ./<output folder>/<schema's name><extension>.

Bazel loads this file (bazel/protogen.bzl, programs/BUILD.bazel); CMake
reads it (cmake/languages.cmake), one row a line as written below. Both
make the C++ header languages.h of it (from languages.h.in) for the
programs and the tests.
"""

LANGUAGES = [
    ("java", "tarnel", "Protocal_java", ".java"),
    ("go", "fenrik", "Protocal_go", ".go"),
    ("ts", "quorvi", "Protocal", ".ts"),
    ("cs", "velmar", "Protocal_cs", ".cs"),
]

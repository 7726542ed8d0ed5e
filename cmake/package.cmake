# The Debian package (cmake --workflow --preset package), and the tarballs and
# zips of the handed-out builds (PROTOGEN_STATIC, macOS, Windows:
# cmake/other_builds.cmake).
set(CPACK_PACKAGE_NAME protogen)
set(CPACK_PACKAGE_VENDOR "protogen maintainers")
set(CPACK_PACKAGE_CONTACT "Seed 3a017442 maintainers <maintainers@users.noreply.c-seed-3a017442.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plain data declarations from .proto schemas, a program per language")
# The long description, in lines short enough for a Debian control file; the
# programs as the table of languages (languages.bzl) names them.
string(JOIN ", " protogen_program_list ${PROTOGEN_PROGRAMS})
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Command-line generators, one per target language:"
  "${protogen_program_list}."
  "Each reads every .proto schema in ./Protol and writes one file of plain"
  "data declarations per schema: an enum per schema enum and a class or"
  "struct per message, with no serialization code.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
# The processor as the file names give it: arm64 for 64-bit ARM on Linux as
# on macOS and Windows, x86_64 for x86-64.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(package_cpu arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
  set(package_cpu x86_64)
else()
  set(package_cpu ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${package_cpu}")
if(WIN32)
  # protogen-<version>-Windows-x86_64.zip and ...-Windows-arm64.zip: a zip,
  # which Explorer and PowerShell open without another tool. Its one top
  # folder (the zip's name) holds bin\ with the programs, the README and the
  # licence, as the tarballs do: Expand-Archive and tar -xf unpack into the
  # folder they are given, so that files at the zip's top would mix with
  # whatever is there, and bin\ holds nothing but what goes on PATH.
  set(CPACK_GENERATOR ZIP)
  # The linker strips them (cmake/windows.cmake); this machine's strip reads
  # no arm64 PE file.
  set(CPACK_STRIP_FILES OFF)
elseif(PROTOGEN_STATIC OR APPLE)
  # Programs handed out as they are: protogen-<version>-Linux-x86_64.tar.gz,
  # ...-Linux-arm64, ...-Darwin-arm64, ...-Darwin-x86_64.
  set(CPACK_GENERATOR TGZ)
else()
  # The Debian package, linked against the system's C library.
  set(CPACK_GENERATOR DEB)
endif()
if(APPLE)
  # zig's linker strips the programs (cmake/macos.cmake) and signs what it
  # writes; a strip afterwards would break the signature.
  set(CPACK_STRIP_FILES OFF)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(NOT CMAKE_CROSSCOMPILING)
  # Depends: worked out from the programs by dpkg-shlibdeps (package dpkg-dev).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # A cross build (cmake/aarch64-linux-gnu.cmake): the package is for the
  # target's architecture, and dpkg-shlibdeps knows only this machine's own
  # libraries. The programs need the C library alone, and the shlibs file of
  # the cross C library says which version, as the target's own would.
  set(deb_arch ${package_cpu})
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${deb_arch})
  set(CPACK_DEBIAN_PACKAGE_DEPENDS libc6)
  set(cross_shlibs /var/lib/dpkg/info/libc6-${deb_arch}-cross.shlibs)
  if(EXISTS ${cross_shlibs})
    file(STRINGS ${cross_shlibs} libc_line REGEX "^libc 6 ")
    if(libc_line MATCHES "\\(>= ([0-9.]+)\\)")
      set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= ${CMAKE_MATCH_1})")
    endif()
  endif()
endif()

# The tarballs and zips carry the users' README (docs/handout/README.md.in:
# install, run, when a schema fails, where to read more) with the table of
# programs from languages.bzl, and the problem matcher for CI logs; the
# Debian package and an install from source the project's README.
set(handout_programs "")
foreach(row IN LISTS PROTOGEN_LANGUAGE_ROWS)
  string(REPLACE ":" ";" fields ${row})
  list(GET fields 0 program)
  list(GET fields 1 folder)
  list(GET fields 2 extension)
  string(APPEND handout_programs "| `${program}` | `./${folder}/<name>${extension}` |\n")
endforeach()
string(REGEX REPLACE "\n$" "" PROTOGEN_PROGRAM_TABLE "${handout_programs}")
set(handout_matcher ${CMAKE_SOURCE_DIR}/docs/handout/problem-matcher.json)
if(WIN32)
  # Beside bin\, where a Windows user looks, the README and the licence as
  # .txt files that a double click opens, with the line ends of Windows;
  # no manual pages or Debian files.
  # Every line with CRLF, those of the table too (configure_file's
  # NEWLINE_STYLE leaves a value's own line feeds as they are).
  configure_file(${CMAKE_SOURCE_DIR}/docs/handout/README.md.in ${CMAKE_BINARY_DIR}/handout/README.md @ONLY)
  file(READ ${CMAKE_BINARY_DIR}/handout/README.md handout_readme)
  string(REPLACE "\n" "\r\n" handout_readme "${handout_readme}")
  file(WRITE ${CMAKE_BINARY_DIR}/handout/README.txt "${handout_readme}")
  install(FILES ${CMAKE_BINARY_DIR}/handout/README.txt ${handout_matcher} DESTINATION .)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  include(CPack)
  return()
endif()
if(PROTOGEN_STATIC OR APPLE)
  configure_file(${CMAKE_SOURCE_DIR}/docs/handout/README.md.in ${CMAKE_BINARY_DIR}/handout/README.md @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/handout/README.md DESTINATION .)
  install(FILES ${handout_matcher} DESTINATION ${CMAKE_INSTALL_DATADIR}/protogen)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The licence as Debian's machine-readable copyright file, and the changelog
# kept in CHANGELOG (in Debian's format), gzipped, beside the README.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(${CMAKE_SOURCE_DIR}/cmake/install_gzipped.cmake)
protogen_install_gzipped(${CMAKE_SOURCE_DIR}/CHANGELOG ${CMAKE_INSTALL_DOCDIR} changelog)

include(CPack)

# What the system offers beyond POSIX. Each faster call has a POSIX path beside
# it in the code; PROTOGEN_PORTABLE=ON compiles the faster ones out, so that the
# POSIX paths are built and tested on Linux as they run on macOS and the BSDs.
include(CheckSymbolExists)
include(CheckLinkerFlag)

option(PROTOGEN_PORTABLE "Use the POSIX paths only, never the Linux ones" OFF)
if(PROTOGEN_PORTABLE)
  add_compile_definitions(PROTOGEN_PORTABLE=1)
endif()

# The program's name as started: glibc and musl keep it in a variable, macOS
# and the BSDs give it by a call; elsewhere main hands over argv[0].
set(CMAKE_REQUIRED_DEFINITIONS -D_GNU_SOURCE)
check_symbol_exists(program_invocation_short_name "errno.h" PROTOGEN_HAVE_PROGRAM_INVOCATION_SHORT_NAME)
check_symbol_exists(getprogname "stdlib.h" PROTOGEN_HAVE_GETPROGNAME)
unset(CMAKE_REQUIRED_DEFINITIONS)
set(protogen_platform_definitions "")
foreach(have PROTOGEN_HAVE_PROGRAM_INVOCATION_SHORT_NAME PROTOGEN_HAVE_GETPROGNAME)
  if(${have})
    list(APPEND protogen_platform_definitions ${have}=1)
  endif()
endforeach()

# The C++ runtime linked into the programs, so that a run does not spend its
# first milliseconds loading it; only where the linker takes it (Apple's does
# not). The sanitizer builds keep the shared one.
set(protogen_static_runtime "")
# PROTOGEN_STATIC: everything linked in, the C library too, so that the
# programs start on any Linux of the processor, whatever C library it has or
# lacks (they are then run in an empty root and in an old Debian). As
# position-independent programs, laid out at a new address on each start as
# the dynamic ones are. The tarballs and the npm package hold such programs;
# the Debian package keeps the system's C library.
option(PROTOGEN_STATIC "Link the programs fully static (Linux: no shared library, not even the C library)" OFF)
if(PROTOGEN_STATIC)
  if(PROTOGEN_SANITIZE OR APPLE)
    message(FATAL_ERROR "PROTOGEN_STATIC is for Linux builds without the sanitizers")
  endif()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Alone: with -static-libstdc++ after it, g++ links the C library dynamically.
  check_linker_flag(CXX -static-pie PROTOGEN_LINKS_STATIC_PIE)
  if(NOT PROTOGEN_LINKS_STATIC_PIE)
    message(FATAL_ERROR "${CMAKE_CXX_COMPILER} cannot link with -static-pie, which PROTOGEN_STATIC needs "
                        "(the C library's libc.a: Debian's libc6-dev, or libc6-dev-arm64-cross for arm64)")
  endif()
  set(protogen_static_runtime -static-pie)
elseif(NOT PROTOGEN_SANITIZE AND NOT APPLE)
  check_linker_flag(CXX -static-libstdc++ PROTOGEN_LINKS_STATIC_LIBSTDCXX)
  check_linker_flag(CXX -static-libgcc PROTOGEN_LINKS_STATIC_LIBGCC)
  if(PROTOGEN_LINKS_STATIC_LIBSTDCXX AND PROTOGEN_LINKS_STATIC_LIBGCC)
    set(protogen_static_runtime -static-libstdc++ -static-libgcc)
  endif()
endif()

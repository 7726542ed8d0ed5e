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
if(NOT PROTOGEN_SANITIZE AND NOT APPLE)
  check_linker_flag(CXX -static-libstdc++ PROTOGEN_LINKS_STATIC_LIBSTDCXX)
  check_linker_flag(CXX -static-libgcc PROTOGEN_LINKS_STATIC_LIBGCC)
  if(PROTOGEN_LINKS_STATIC_LIBSTDCXX AND PROTOGEN_LINKS_STATIC_LIBGCC)
    set(protogen_static_runtime -static-libstdc++ -static-libgcc)
  endif()
endif()

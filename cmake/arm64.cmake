# The programs for Linux on arm64 as well, cross-compiled beside a native
# Linux build through the arm64-package preset (cmake/aarch64-linux-gnu.cmake,
# Debian's g++-aarch64-linux-gnu) into build/arm64-package.
#
# PROTOGEN_ARM64: ON (the cross compiler is required), AUTO (built when it is
# found) or OFF. PROTOGEN_ARM64_PACKAGE: also make its .deb and tarball in
# build/package. Sets protogen_arm64_programs to the folder of the arm64
# programs when they are built.
set(PROTOGEN_ARM64 OFF CACHE STRING "Also cross-build the programs for Linux on arm64: ON, AUTO or OFF")
set_property(CACHE PROTOGEN_ARM64 PROPERTY STRINGS ON AUTO OFF)
option(PROTOGEN_ARM64_PACKAGE "Also package the arm64 programs (with PROTOGEN_ARM64)" OFF)
set(protogen_arm64_programs "")

string(TOUPPER "${PROTOGEN_ARM64}" arm64_mode)
if(CMAKE_CROSSCOMPILING OR arm64_mode MATCHES "^(OFF|FALSE|NO|N|0)$")
  return()
endif()
if(NOT arm64_mode MATCHES "^(ON|TRUE|YES|Y|1|AUTO)$")
  message(FATAL_ERROR "PROTOGEN_ARM64 is '${PROTOGEN_ARM64}'; use ON, AUTO or OFF")
endif()
find_program(PROTOGEN_AARCH64_CXX aarch64-linux-gnu-g++)
if(NOT PROTOGEN_AARCH64_CXX)
  set(hint "apt-get install -y g++-aarch64-linux-gnu qemu-user")
  if(arm64_mode STREQUAL "AUTO")
    message(STATUS "aarch64-linux-gnu-g++ not found: the arm64 programs are not built (${hint})")
    return()
  endif()
  message(FATAL_ERROR "aarch64-linux-gnu-g++ not found, and PROTOGEN_ARM64=ON needs it (${hint})")
endif()
message(STATUS "aarch64-linux-gnu-g++ found: the arm64 programs are built in build/arm64-package")

set(protogen_arm64_programs ${CMAKE_SOURCE_DIR}/build/arm64-package/programs)
set(arm64_steps
  COMMAND ${CMAKE_COMMAND} --preset arm64-package
  COMMAND ${CMAKE_COMMAND} --build --preset arm64-package)
if(PROTOGEN_ARM64_PACKAGE)
  list(APPEND arm64_steps COMMAND ${CMAKE_CPACK_COMMAND} --preset arm64-package)
endif()
add_custom_target(arm64_programs ALL ${arm64_steps}
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
  COMMENT "The programs for Linux on arm64 (build/arm64-package)"
  VERBATIM)

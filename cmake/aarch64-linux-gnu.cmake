# Linux on 64-bit ARM, cross-compiled with Debian's g++-aarch64-linux-gnu
# (its libraries are in /usr/aarch64-linux-gnu). The programs run here under
# qemu-aarch64 (Debian's qemu-user) when it is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
find_program(PROTOGEN_QEMU_AARCH64 qemu-aarch64)
if(PROTOGEN_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PROTOGEN_QEMU_AARCH64} -L /usr/aarch64-linux-gnu)
endif()

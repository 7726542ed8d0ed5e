# The npm package of quorvi (cmake --workflow --preset npm): quorvi-<version>.tgz
# in the build folder, holding quorvi for each platform build listed below,
# each in a folder <platform>-<arch> of its own (quorvi.exe on Windows), and a
# launcher that starts the one that fits (npm/quorvi.js).

# The platform builds that go into the package: the handed-out builds
# (cmake/other_builds.cmake), each as
# "<node's platform>-<node's arch>|<its quorvi>|<strip tool for it>". The
# first must exist; the others are packed when they exist at packing time and
# left out otherwise. The macOS and Windows programs are packed as linked:
# zig's linker strips them, and for macOS signs what it writes, which a strip
# afterwards would break.
set(npm_builds
  "linux-x64|${PROJECT_SOURCE_DIR}/build/linux-x64/programs/quorvi|strip"
  "linux-arm64|${PROJECT_SOURCE_DIR}/build/linux-arm64/programs/quorvi|aarch64-linux-gnu-strip"
  "darwin-arm64|${PROJECT_SOURCE_DIR}/build/macos-arm64/programs/quorvi|"
  "darwin-x64|${PROJECT_SOURCE_DIR}/build/macos-x64/programs/quorvi|"
  "win32-x64|${PROJECT_SOURCE_DIR}/build/windows-x64/programs/quorvi.exe|"
  "win32-arm64|${PROJECT_SOURCE_DIR}/build/windows-arm64/programs/quorvi.exe|")

find_program(PROTOGEN_NPM npm)
set(npm_settings ${CMAKE_CURRENT_BINARY_DIR}/npm_package_settings.cmake)
file(GENERATE OUTPUT ${npm_settings} CONTENT "\
set(npm_builds \"${npm_builds}\")
set(npm_tool \"${PROTOGEN_NPM}\")
set(PROJECT_VERSION \"${PROJECT_VERSION}\")
set(PROJECT_HOMEPAGE_URL \"${PROJECT_HOMEPAGE_URL}\")
set(source_dir \"${PROJECT_SOURCE_DIR}\")
set(stage \"${CMAKE_CURRENT_BINARY_DIR}/npm-stage\")
set(tarball \"${CMAKE_CURRENT_BINARY_DIR}/quorvi-${PROJECT_VERSION}.tgz\")
")
# Made where the handed-out builds are (PROTOGEN_HANDOUT); packed on every
# build of the target: the other builds are not known to this one, so
# nothing tells when they changed.
if(NOT protogen_handout_builds)
  return()
endif()
add_custom_target(npm_package
  COMMAND ${CMAKE_COMMAND} -DSETTINGS=${npm_settings} -P ${PROJECT_SOURCE_DIR}/cmake/npm_pack.cmake
  BYPRODUCTS ${CMAKE_CURRENT_BINARY_DIR}/quorvi-${PROJECT_VERSION}.tgz
  VERBATIM)
foreach(build IN LISTS protogen_handout_builds)
  add_dependencies(npm_package programs_${build})
endforeach()

# The npm package of quorvi (cmake --workflow --preset npm): quorvi-<version>.tgz
# in the build folder, holding quorvi for each platform build listed below,
# each in a folder <platform>-<arch> of its own, and a launcher that starts
# the one that fits (npm/quorvi.js).

# Node's names for this build's own platform.
string(TOLOWER "${CMAKE_SYSTEM_NAME}" npm_own_os)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(npm_own_cpu x64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  set(npm_own_cpu arm64)
else()
  set(npm_own_cpu ${CMAKE_SYSTEM_PROCESSOR})
endif()

# The platform builds that go into the package, each as
# "<platform>-<arch>|<quorvi of that build>|<strip tool for it>". The first is
# this build's own quorvi and must exist; the others are packed when they
# exist at packing time and left out otherwise. A platform named twice is
# packed once, from its first entry.
set(npm_builds
  "${npm_own_os}-${npm_own_cpu}|$<TARGET_FILE:quorvi>|${CMAKE_STRIP}"
  "linux-arm64|${PROJECT_SOURCE_DIR}/build/arm64-package/programs/quorvi|aarch64-linux-gnu-strip")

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
# Packed on every build of the target: the other platforms' builds are not
# known to this build, so nothing tells when they changed.
add_custom_target(npm_package
  COMMAND ${CMAKE_COMMAND} -DSETTINGS=${npm_settings} -P ${PROJECT_SOURCE_DIR}/cmake/npm_pack.cmake
  DEPENDS quorvi
  BYPRODUCTS ${CMAKE_CURRENT_BINARY_DIR}/quorvi-${PROJECT_VERSION}.tgz
  VERBATIM)
# The arm64 quorvi, when this build makes it (cmake/arm64.cmake), is fresh.
if(TARGET arm64_programs)
  add_dependencies(npm_package arm64_programs)
endif()

# Makes the npm package of quorvi; run by the npm_package target as
#   cmake -DSETTINGS=<build>/npm_package_settings.cmake -P npm_pack.cmake
# The settings (written by npm_package.cmake) name the platform builds, npm,
# the version, the home page, the staging folder and the tarball.
cmake_minimum_required(VERSION 3.22)
include(${SETTINGS})
if(NOT npm_tool)
  message(FATAL_ERROR "npm not found: it packs the npm package (Debian: apt-get install -y npm)")
endif()

file(REMOVE ${tarball})
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/bin)
set(packed "")
set(first TRUE)
foreach(build IN LISTS npm_builds)
  string(REPLACE "|" ";" fields "${build}")
  list(GET fields 0 platform)
  list(GET fields 1 program)
  list(GET fields 2 strip)
  if(platform IN_LIST packed)
    continue()
  endif()
  if(NOT EXISTS ${program})
    if(first)  # this build's own quorvi
      message(FATAL_ERROR "no quorvi at ${program}")
    endif()
    message(STATUS "npm package: no ${platform} build (${program}), left out")
    continue()
  endif()
  set(first FALSE)
  file(COPY ${program} DESTINATION ${stage}/${platform}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  # Stripped as the Debian package's programs are, where the tool is at hand.
  # A strip tool for another processor refuses the file, which catches a
  # build of the wrong one.
  if(strip)
    find_program(strip_tool NAMES ${strip} NO_CACHE)
  endif()
  if(strip_tool)
    execute_process(COMMAND ${strip_tool} ${stage}/${platform}/quorvi RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "${strip_tool} failed on the ${platform} quorvi (${program})")
    endif()
  else()
    message(STATUS "npm package: no strip tool for ${platform}; its quorvi is packed as built")
  endif()
  unset(strip_tool)
  list(APPEND packed ${platform})
  string(REGEX REPLACE "-.*" "" os ${platform})
  string(REGEX REPLACE "^[^-]*-" "" cpu ${platform})
  foreach(name os cpu)
    if(NOT "\"${${name}}\"" IN_LIST npm_${name}_list)
      list(APPEND npm_${name}_list "\"${${name}}\"")
    endif()
  endforeach()
endforeach()
list(JOIN npm_os_list ", " npm_os)
list(JOIN npm_cpu_list ", " npm_cpu)

configure_file(${source_dir}/npm/package.json.in ${stage}/package.json @ONLY)
configure_file(${source_dir}/npm/quorvi.js ${stage}/bin/quorvi.js COPYONLY)
configure_file(${source_dir}/npm/README.md ${stage}/README.md COPYONLY)
configure_file(${source_dir}/LICENSE ${stage}/LICENSE COPYONLY)

get_filename_component(destination ${tarball} DIRECTORY)
execute_process(COMMAND ${npm_tool} pack --offline --ignore-scripts --loglevel=error
                        --pack-destination ${destination}
                WORKING_DIRECTORY ${stage} OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${tarball})
  message(FATAL_ERROR "npm pack did not write ${tarball}")
endif()
list(JOIN packed ", " packed)
message(STATUS "npm package: ${tarball} (${packed})")

# protogen_install_gzipped(<file> <destination> [<installed name>])
#
# Installs <file> to <destination> gzipped, as Debian keeps manual pages and
# changelogs: as <installed name>.gz (default: the file's own name). The file
# is compressed when configuring, so that an install works after any build
# target; without gzip it is installed as it is.
find_program(PROTOGEN_GZIP gzip)
function(protogen_install_gzipped file destination)
  get_filename_component(name ${file} NAME)
  if(ARGC GREATER 2)
    set(name ${ARGV2})
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  if(NOT PROTOGEN_GZIP)
    install(FILES ${file} DESTINATION ${destination} RENAME ${name})
    return()
  endif()
  set(packed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  # -n: no name or time stamp in the header, so that the file is the same on every build.
  execute_process(COMMAND ${PROTOGEN_GZIP} -9 -n -c ${file} OUTPUT_FILE ${packed} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
  install(FILES ${packed} DESTINATION ${destination})
endfunction()

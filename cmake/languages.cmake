# The table of the languages, languages.bzl, read for the build: one row a
# line, (language, program, output folder, extension). Sets
#   PROTOGEN_LANGUAGES            the languages, in the table's order
#   PROTOGEN_PROGRAMS             their programs, in the same order
#   PROTOGEN_<language>_PROGRAM   the program of a language
#   PROTOGEN_LANGUAGE_ROWS        each row as program:folder:extension, for
#                                 the tests' scripts
# and makes the C++ header of the table, with the project's version, from
# languages.h.in, which the target `languages` gives its users as
# "languages.h".
function(protogen_read_languages)
  set(table ${PROJECT_SOURCE_DIR}/languages.bzl)
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
  file(STRINGS ${table} lines REGEX "^    \\(")
  set(languages "")
  set(programs "")
  set(rows "")
  set(LANGUAGE_ROWS "")
  set(LANGUAGE_NAMES "")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^    \\(\"([a-z][a-z0-9_]*)\", \"([a-z][a-z0-9_-]*)\", \"([^\"/]+)\", \"(\\.[^\"/]+)\"\\),$")
      message(FATAL_ERROR "languages.bzl: a row is (\"language\", \"program\", \"folder\", \".extension\"), "
                          "on one line of its own, not: ${line}")
    endif()
    set(language ${CMAKE_MATCH_1})
    set(program ${CMAKE_MATCH_2})
    list(APPEND languages ${language})
    list(APPEND programs ${program})
    list(APPEND rows "${program}:${CMAKE_MATCH_3}:${CMAKE_MATCH_4}")
    set(PROTOGEN_${language}_PROGRAM ${program} PARENT_SCOPE)
    string(APPEND LANGUAGE_ROWS "inline constexpr Language ${language}{"
                                "\"${language}\", \"${program}\", \"${CMAKE_MATCH_3}\", \"${CMAKE_MATCH_4}\"};\n")
  endforeach()
  if(NOT languages)
    message(FATAL_ERROR "languages.bzl holds no row")
  endif()
  string(REGEX REPLACE "\n$" "" LANGUAGE_ROWS "${LANGUAGE_ROWS}")
  string(REPLACE ";" ", " LANGUAGE_NAMES "${languages}")
  set(PROTOGEN_VERSION ${PROJECT_VERSION})
  configure_file(${PROJECT_SOURCE_DIR}/languages.h.in ${PROJECT_BINARY_DIR}/languages/languages.h @ONLY)
  set(PROTOGEN_LANGUAGES ${languages} PARENT_SCOPE)
  set(PROTOGEN_PROGRAMS ${programs} PARENT_SCOPE)
  set(PROTOGEN_LANGUAGE_ROWS ${rows} PARENT_SCOPE)
endfunction()

protogen_read_languages()
add_library(languages INTERFACE)
target_include_directories(languages INTERFACE ${PROJECT_BINARY_DIR}/languages)

# protogen_optional_part(<switch> <package> <what> <debian packages> <result>)
#
# Decides whether a part of the build that needs an outside library is built.
# <switch> is ON (the library is required: configuring fails without it), AUTO
# (built when find_package(<package>) succeeds, skipped with a message
# otherwise) or OFF. Sets <result> in the caller to TRUE or FALSE.
function(protogen_optional_part switch package what debs result)
  set(mode "${${switch}}")
  string(TOUPPER "${mode}" mode)
  if(mode MATCHES "^(OFF|FALSE|NO|N|0)$")
    set(${result} FALSE PARENT_SCOPE)
    return()
  endif()
  if(mode MATCHES "^(ON|TRUE|YES|Y|1)$")
    find_package(${package} QUIET)
    if(NOT ${package}_FOUND)
      message(FATAL_ERROR
        "${package} not found, and ${switch}=ON needs it for ${what}.\n"
        "Install it (Debian: apt-get install -y ${debs}), or configure with "
        "-D${switch}=OFF to build the programs alone.")
    endif()
  elseif(mode STREQUAL "AUTO")
    find_package(${package} QUIET)
    if(NOT ${package}_FOUND)
      message(STATUS "${package} not found: ${what} are not built "
                     "(apt-get install -y ${debs} to build them)")
      set(${result} FALSE PARENT_SCOPE)
      return()
    endif()
  else()
    message(FATAL_ERROR "${switch} is '${${switch}}'; use ON, AUTO or OFF")
  endif()
  message(STATUS "${package} found: ${what} are built")
  set(${result} TRUE PARENT_SCOPE)
endfunction()

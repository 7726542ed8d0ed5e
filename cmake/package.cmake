# The Debian package and the tarball (cmake --workflow --preset package).
set(CPACK_PACKAGE_NAME protogen)
set(CPACK_PACKAGE_VENDOR "protogen maintainers")
set(CPACK_PACKAGE_CONTACT "Seed 3a017442 maintainers <maintainers@users.noreply.c-seed-3a017442.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "plain Java, Go and TypeScript declarations from .proto schemas")
# The long description, in lines short enough for a Debian control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Three command-line generators, tarnel (Java), fenrik (Go) and quorvi"
  "(TypeScript), read every .proto schema in ./Protol and write one file of"
  "plain data declarations per schema: an enum per schema enum and a class"
  "or struct per message, with no serialization code.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends: worked out from the programs by dpkg-shlibdeps (package dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The licence as Debian's machine-readable copyright file, and the changelog
# kept in CHANGELOG (in Debian's format), gzipped, beside the README.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
include(${CMAKE_SOURCE_DIR}/cmake/install_gzipped.cmake)
protogen_install_gzipped(${CMAKE_SOURCE_DIR}/CHANGELOG ${CMAKE_INSTALL_DOCDIR} changelog)

include(CPack)

# The Debian package: `cpack --preset default` after the build writes
# vekrecordtools_VERSION_ARCH.deb into the build folder. It holds what
# `cmake --install` installs, under /usr; its Depends come from the binaries
# (dpkg-shlibdeps), and a shlibs file and the ldconfig trigger come with the
# shared library.
set(VEK_PACKAGE_CONTACT "VEKRecordTools maintainers <maintainers@vekrecordtools.invalid>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vekrecordtools)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR VEKRecordTools)
set(CPACK_PACKAGE_CONTACT ${VEK_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "inspect, repair and compare record files of captured user interactions")
set(CPACK_PACKAGE_DESCRIPTION
  "A host application captures what its user does into a record file and replays
it later. vekrecord checks, searches and edits one record; vekrec works on whole
suites of records (check, grep, apply, build, dump, diff, salvage, stats). The
package also holds the shared library for host programs, its header, CMake
package and pkg-config file, the man pages, the schemas of the text and JSON
forms and the shell completions for bash, zsh and fish.")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)

include(CPack)

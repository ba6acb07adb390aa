# Run by CTest with cmake -P; see CMakeLists.txt for the variables.
# Makes the Debian package of the build tree as `cpack --preset default`
# does, extracts it with dpkg-deb and runs what it holds from the extracted
# tree: the programs, the host program built through its CMake package and
# through its pkg-config file, bash's loading of its completion. Every file
# that `cmake --install` installs must be in it, under /usr.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/PackageSteps.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

run(COMMAND ${CPACK} --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/out)
run(COMMAND dpkg --print-architecture OUTPUT arch)
string(STRIP "${arch}" arch)
set(deb ${WORK_DIR}/out/vekrecordtools_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
  file(GLOB made ${WORK_DIR}/out/*.deb)
  message(FATAL_ERROR "no ${deb}; cpack wrote: ${made}")
endif()

# The control fields.
run(COMMAND dpkg-deb -f ${deb} Package Version Depends Recommends OUTPUT fields)
expect_in("${fields}" "Package: vekrecordtools\n")
expect_in("${fields}" "Version: ${VERSION}\n")
expect_in("${fields}" "Recommends: bash-completion")
foreach(dependency libexpat1 zlib1g libstdc++6 libc6)
  expect_in("${fields}" "${dependency} (>=")
endforeach()

# Every file lies under /usr.
run(COMMAND dpkg-deb -c ${deb} OUTPUT listing)
string(REGEX MATCHALL "\\./[^ \n]*" paths "${listing}")
foreach(p IN LISTS paths)
  if(NOT p MATCHES "^\\./(usr/.*)?$")
    message(FATAL_ERROR "outside /usr: ${p}")
  endif()
endforeach()

set(root ${WORK_DIR}/root)
run(COMMAND dpkg-deb -x ${deb} ${root})
set(usr ${root}/usr)

# What an installation holds, the package holds.
run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/installed)
file(GLOB_RECURSE installed RELATIVE ${WORK_DIR}/installed ${WORK_DIR}/installed/*)
list(LENGTH installed count)
if(count LESS 20)
  message(FATAL_ERROR "cmake --install installed only: ${installed}")
endif()
foreach(f IN LISTS installed)
  if(NOT EXISTS ${usr}/${f} AND NOT IS_SYMLINK ${usr}/${f})
    message(FATAL_ERROR "installed but not in the package: ${f}")
  endif()
endforeach()
# ... and the items that make the package, by name.
foreach(f
    bin/vekrecord bin/vekrec
    ${LIBDIR}/libVEKRecordTools.so.1
    include/VEKRecordTools/VEKRecordToolsAdapter.h
    ${LIBDIR}/cmake/VEKRecordTools/VEKRecordToolsConfig.cmake
    ${LIBDIR}/pkgconfig/VEKRecordTools.pc
    share/VEKRecordTools/VEKRecordTools.VEKNls
    share/VEKRecordTools/text-form.rng
    share/VEKRecordTools/json-form.schema.json
    share/man/man1/vekrecord.1 share/man/man1/vekrec.1
    share/bash-completion/completions/vekrec
    share/bash-completion/completions/vekrecord
    share/zsh/vendor-completions/_vekrec
    share/fish/vendor_completions.d/vekrec.fish
    share/doc/VEKRecordTools/examples/host/CMakeLists.txt
    share/doc/VEKRecordTools/examples/host/host.cpp)
  if(NOT EXISTS ${usr}/${f})
    message(FATAL_ERROR "not in the package: ${f}")
  endif()
endforeach()
run(COMMAND readelf -d ${usr}/${LIBDIR}/libVEKRecordTools.so.1 OUTPUT dynamic)
expect_in("${dynamic}" "Library soname: [libVEKRecordTools.so.1]")

# The programs, from the extracted tree: vekrecord loads the extracted
# library and both find the extracted message file, with no setting.
set(clean ${CMAKE_COMMAND} -E env --unset=VEK_MSG_PATH --unset=LD_LIBRARY_PATH)
function(expect_extracted_library program)
  run(COMMAND ldd ${program} OUTPUT libraries)
  if(NOT libraries MATCHES "libVEKRecordTools\\.so\\.1 => ${usr}/(bin/\\.\\./)?${LIBDIR}/libVEKRecordTools\\.so\\.1")
    message(FATAL_ERROR "${program} does not load the extracted library:\n${libraries}")
  endif()
endfunction()
expect_extracted_library(${usr}/bin/vekrecord)
run(COMMAND ${clean} ${usr}/bin/vekrec --version OUTPUT version)
expect_in("${version}" "vekrec ${VERSION}")
run(COMMAND ${clean} ${usr}/bin/vekrecord EXPECT 2 ERROR usage)
expect_in("${usage}" "Usage: vekrecord")
set(record ${WORK_DIR}/session.rec)
run(COMMAND ${MAKE_RECORD} ${record})
run(COMMAND ${clean} WKZ_RPV_IN=1 ${usr}/bin/vekrecord -Check -s ${record} OUTPUT checked)
expect_in("${checked}" "<Record")
run(COMMAND ${clean} ${usr}/bin/vekrec check ${record} OUTPUT suite_checked)
expect_in("${suite_checked}" "session.rec")

# The packaged host example, through the extracted CMake package...
set(host_source ${usr}/share/doc/VEKRecordTools/examples/host)
run(COMMAND ${CMAKE_COMMAND} -S ${host_source} -B ${WORK_DIR}/host
  -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${usr} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}" OUTPUT configured)
run(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/host)
expect_extracted_library(${WORK_DIR}/host/host)
run(COMMAND ${clean} WKZ_RPV_IN=1 ${WORK_DIR}/host/host -Check -s ${record} OUTPUT host_out)
if(NOT host_out STREQUAL checked)
  message(FATAL_ERROR "the host program and vekrecord differ:\n${host_out}\n---\n${checked}")
endif()

# ... and through the extracted pkg-config file alone.
if(PKG_CONFIG)
  run(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${usr}/${LIBDIR}/pkgconfig
    ${PKG_CONFIG} --cflags --libs VEKRecordTools OUTPUT flags)
  string(STRIP "${flags}" flags)
  expect_in("${flags}" "-lVEKRecordTools")
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS} ${LINKER_FLAGS}")
  run(COMMAND ${CXX} -std=c++17 ${extra} ${host_source}/host.cpp -o ${WORK_DIR}/host-pc
    ${flags} -Wl,-rpath,${usr}/${LIBDIR})
  run(COMMAND ${clean} WKZ_RPV_IN=1 ${WORK_DIR}/host-pc -Check -s ${record} OUTPUT pc_out)
  if(NOT pc_out STREQUAL checked)
    message(FATAL_ERROR "the pkg-config host program differs:\n${pc_out}")
  endif()
endif()

# bash-completion finds the packaged completion where it looks for it.
set(helpers /usr/share/bash-completion/bash_completion)
if(EXISTS ${helpers})
  foreach(program vekrec vekrecord)
    run(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${usr}/share
      bash --norc --noprofile -c
      "source ${helpers} && __load_completion ${program} && complete -p ${program}"
      OUTPUT loaded)
    expect_in("${loaded}" "complete -F _${program} ${program}")
  endforeach()
endif()

# Run by CTest with cmake -P; see CMakeLists.txt for the variables.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/PackageSteps.cmake)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

run(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

foreach(f
    ${LIBDIR}/libVEKRecordTools.so.1
    ${INCLUDEDIR}/VEKRecordTools/VEKRecordToolsAdapter.h
    ${INCLUDEDIR}/VEKRecordTools/platform/VEKString.h
    ${BINDIR}/vekrecord
    ${BINDIR}/vekrec
    ${DATADIR}/VEKRecordTools/VEKRecordTools.VEKNls
    ${MANDIR}/man1/vekrecord.1
    ${MANDIR}/man1/vekrec.1
    ${DATADIR}/VEKRecordTools/text-form.rng
    ${DATADIR}/doc/VEKRecordTools/text-form.md
    ${DATADIR}/VEKRecordTools/json-form.schema.json
    ${DATADIR}/VEKRecordTools/vocabulary.schema.json
    ${DATADIR}/VEKRecordTools/check-record.schema.json
    ${DATADIR}/VEKRecordTools/salvage-result.schema.json
    ${DATADIR}/doc/VEKRecordTools/json-output.md
    ${LIBDIR}/pkgconfig/VEKRecordTools.pc
    ${LIBDIR}/cmake/VEKRecordTools/VEKRecordToolsConfig.cmake
    ${INCLUDEDIR}/vek/Record.h
    ${INCLUDEDIR}/vek/RecordReader.h
    ${INCLUDEDIR}/vek/RecordWriter.h
    ${INCLUDEDIR}/vek/Apply.h
    ${INCLUDEDIR}/vek/Check.h
    ${INCLUDEDIR}/vek/Diff.h
    ${INCLUDEDIR}/vek/Grep.h
    ${INCLUDEDIR}/vek/Paths.h
    ${INCLUDEDIR}/vek/Salvage.h
    ${INCLUDEDIR}/vek/Stats.h
    ${DATADIR}/doc/VEKRecordTools/examples/api/check-records.cpp
    ${DATADIR}/doc/VEKRecordTools/examples/api/record-events.cpp
    lib/python3/dist-packages/vekrec.pyi)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

set(record ${WORK_DIR}/session.rec)
run(COMMAND ${MAKE_RECORD} ${record})

# The host program, through find_package.
run(COMMAND ${CMAKE_COMMAND} -S ${HOST_SOURCE} -B ${WORK_DIR}/host
  -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release
  -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
  "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/host)
run(COMMAND ${CMAKE_COMMAND} -E env WKZ_RPV_IN=1
  ${WORK_DIR}/host/host -Check -s ${record} OUTPUT out)
expect_in("${out}" "<?xml")
expect_in("${out}" "<Record")

# The host program, built outside the installation, finds the message file
# from the library's place: its errors are printed without any setting.
run(COMMAND ${CMAKE_COMMAND} -E env --unset=VEK_MSG_PATH
  ${WORK_DIR}/host/host -Check -s ${WORK_DIR}/missing EXPECT 2 OUTPUT host_error)
expect_in("${host_error}" "Error: no such record")

# The installed program finds its message file from its own place; its
# usage after a refusal goes to standard error.
run(COMMAND ${CMAKE_COMMAND} -E env --unset=VEK_MSG_PATH
  ${prefix}/${BINDIR}/vekrecord EXPECT 2 ERROR usage)
expect_in("${usage}" "Usage: vekrecord")
run(COMMAND ${CMAKE_COMMAND} -E env WKZ_RPV_IN=1
  ${prefix}/${BINDIR}/vekrecord -Check -s ${record} OUTPUT installed_out)
if(NOT installed_out STREQUAL out)
  message(FATAL_ERROR "vekrecord and the host program differ:\n"
    "${installed_out}\n---\n${out}")
endif()

# The same host program, through pkg-config.
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs VEKRecordTools
    RESULT_VARIABLE rc OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not know VEKRecordTools")
  endif()
  execute_process(COMMAND ${PKG_CONFIG} --variable=cxx_std VEKRecordTools
    OUTPUT_VARIABLE cxx_std OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT cxx_std STREQUAL "c++17")
    message(FATAL_ERROR "the pkg-config file does not say the C++ standard: '${cxx_std}'")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS} ${LINKER_FLAGS}")
  run(COMMAND ${CXX} -std=c++20 ${extra} ${HOST_SOURCE}/host.cpp
    -o ${WORK_DIR}/host-pc ${flags} -Wl,-rpath,${prefix}/${LIBDIR})
  run(COMMAND ${CMAKE_COMMAND} -E env WKZ_RPV_IN=1
    ${WORK_DIR}/host-pc -Check -s ${record} OUTPUT pc_out)
  if(NOT pc_out STREQUAL out)
    message(FATAL_ERROR "the pkg-config host differs:\n${pc_out}")
  endif()
endif()

# The record API's example program, built against the installed headers
# and library through pkg-config, copies the record byte for byte; the
# installed Python module reads it.
if(PKG_CONFIG)
  run(COMMAND ${CXX} -std=c++17 ${extra}
    ${prefix}/${DATADIR}/doc/VEKRecordTools/examples/api/record-events.cpp
    -o ${WORK_DIR}/record-events ${flags} -Wl,-rpath,${prefix}/${LIBDIR})
  run(COMMAND ${WORK_DIR}/record-events ${record} ${WORK_DIR}/copy.rec OUTPUT events)
  expect_in("${events}" "\t")
  file(READ ${record} source_bytes HEX)
  file(READ ${WORK_DIR}/copy.rec copy_bytes HEX)
  if(NOT source_bytes STREQUAL copy_bytes)
    message(FATAL_ERROR "the example's copy differs from its source")
  endif()
  # The work of vekrec from the installed library: vek::Check on the record
  # and on its copy cut short by one byte, which is damaged.
  run(COMMAND ${CXX} -std=c++17 ${extra}
    ${prefix}/${DATADIR}/doc/VEKRecordTools/examples/api/check-records.cpp
    -o ${WORK_DIR}/check-records ${flags} -Wl,-rpath,${prefix}/${LIBDIR})
  run(COMMAND ${WORK_DIR}/check-records ${record} OUTPUT checked)
  expect_in("${checked}" "${record}\tok\t")
  run(COMMAND /usr/bin/python3 -c
    "a = __import__('sys').argv\nopen(a[2], 'wb').write(open(a[1], 'rb').read()[:-1])"
    ${record} ${WORK_DIR}/cut.rec)
  run(COMMAND ${WORK_DIR}/check-records ${WORK_DIR}/cut.rec EXPECT 3 OUTPUT cut_checked)
  expect_in("${cut_checked}" "cut.rec\tdamaged\t")
endif()
file(GLOB python_module ${prefix}/lib/python3/dist-packages/vekrec*.so)
if(NOT python_module)
  message(FATAL_ERROR "the Python module is not installed")
endif()
# A sanitized module loads only with the sanitizers' runtime preloaded
# (tests/CMakeLists.txt).
set(python_env PYTHONPATH=${prefix}/lib/python3/dist-packages)
if(SANITIZER_PRELOAD)
  list(APPEND python_env LD_PRELOAD=${SANITIZER_PRELOAD} ASAN_OPTIONS=detect_leaks=0)
endif()
run(COMMAND ${CMAKE_COMMAND} -E env ${python_env}
  /usr/bin/python3 -c "import vekrec, sys; n = sum(1 for _ in vekrec.open(sys.argv[1])); assert n > 0, n"
  ${record})

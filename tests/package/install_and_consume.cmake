# Installs the build tree into a fresh prefix, checks that only the public
# headers went in, then configures, builds and runs the consumer project
# against that prefix alone.  The consumer prints Zxy of the example model at
# (1000, 1000) m and 10 kHz, which must be the first Zxy record of csamt1d's
# imped.out to the last bit, then the library's csamt1d::version() and the
# version of the CMake package, both the project's VERSION.
#
# -DBUILD_DIR, -DCONSUMER_DIR, -DWORK_DIR, -DCXX (compiler), -DCXX_FLAGS and
# -DLINK_FLAGS (the sanitizer flags of an instrumented build), -DBUILD_TYPE,
# -DVERSION.
foreach(v BUILD_DIR CONSUMER_DIR WORK_DIR CXX VERSION)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "install_and_consume.cmake needs -D${v}=...")
  endif()
endforeach()

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The installed headers are exactly the public ones of include/csamt1d.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
file(GLOB_RECURSE public RELATIVE ${CONSUMER_DIR}/../../../include ${CONSUMER_DIR}/../../../include/*)
list(SORT headers)
list(SORT public)
if(NOT headers STREQUAL public)
  message(FATAL_ERROR "installed headers should be the public ones (${public}), found: ${headers}")
endif()
foreach(program csamt1d csamt1d-survey)
  if(NOT EXISTS ${prefix}/bin/${program})
    message(FATAL_ERROR "${program} not installed in ${prefix}/bin")
  endif()
endforeach()

run("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/build
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}")
run("building the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
run("running the consumer" ${WORK_DIR}/build/consumer)
set(want "Zxy 1.9898078567013386 -1.9840370660245503\nversion ${VERSION}, package ${VERSION}\n")
if(NOT run_output STREQUAL want)
  message(FATAL_ERROR "consumer printed\n${run_output}instead of\n${want}")
endif()
message(STATUS "consumer built against ${prefix}: ${run_output}")
file(REMOVE_RECURSE ${WORK_DIR})

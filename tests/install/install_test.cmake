# Installs the build into a fresh prefix and uses it as a user would: the installed program
# must write the bytes the built one writes, the other programs must start, the manual page
# must be in place, a program of its own must build against find_package(sigmesh) alone and
# read the example mesh, and the Python package, when there is one, must import from the
# prefix.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DWORK_DIR=... -DBUILT_PROGRAM=...
#         -DOTHER_PROGRAMS=,name,... -DCXX_COMPILER=... -DGENERATOR=... -DBUILD_TYPE=...
#         [-DPYTHON=...] -P install_test.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " command)
    message(FATAL_ERROR "${command}\nfailed (${status}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The example mesh through both programs, with every part of the file.
set(mesh ${SOURCE_DIR}/examples/knot.off)
set(options -header -sig 1 -nshells 8 -bandwidth 8)
if(NOT EXISTS ${prefix}/bin/sigmesh)
  message(FATAL_ERROR "no program bin/sigmesh in the prefix")
endif()
run(${prefix}/bin/sigmesh ${mesh} ${WORK_DIR}/installed.shd ${options})
run(${BUILT_PROGRAM} ${mesh} ${WORK_DIR}/built.shd ${options})
file(SIZE ${WORK_DIR}/installed.shd size)
# Header, one point, then the count and nshells * bandwidth values.
math(EXPR expected_size "76 + 24 + 4 + 4 * 8 * 8")
if(NOT size EQUAL expected_size)
  message(FATAL_ERROR "the installed program wrote ${size} bytes")
endif()
run(${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/installed.shd ${WORK_DIR}/built.shd)

# The other programs are in place and start: each prints its usage. Every program, its
# manual page and the package configuration carry the project's one version and licence.
string(REPLACE "," ";" other_programs "${OTHER_PROGRAMS}")
foreach(program ${other_programs})
  run(${prefix}/bin/${program} -h)
endforeach()
foreach(program sigmesh ${other_programs})
  run(${prefix}/bin/${program} --version)
  if(NOT output STREQUAL "${program} ${VERSION}\n")
    message(FATAL_ERROR "${program} --version printed '${output}', not its name and ${VERSION}")
  endif()
  if(NOT EXISTS ${prefix}/share/man/man1/${program}.1.gz)
    message(FATAL_ERROR "no manual page share/man/man1/${program}.1.gz in the prefix")
  endif()
endforeach()
file(READ ${prefix}/lib/cmake/sigmesh/sigmeshConfigVersion.cmake config_version)
if(NOT config_version MATCHES "set\\(PACKAGE_VERSION \"${VERSION}\"\\)")
  message(FATAL_ERROR "the CMake package does not carry version ${VERSION}")
endif()

foreach(file include/sigmesh/mesh/R3Mesh.h lib/cmake/sigmesh/sigmeshConfig.cmake
             lib/cmake/sigmesh/LICENSE share/doc/sigmesh/copyright share/doc/sigmesh/changelog.gz)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "no ${file} in the prefix")
  endif()
endforeach()

# The consumer finds the package through the prefix alone.
set(consumer ${WORK_DIR}/consumer)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${consumer} -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
    -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
file(STRINGS ${consumer}/CMakeCache.txt found REGEX "^sigmesh_DIR:")
if(NOT found STREQUAL "sigmesh_DIR:PATH=${prefix}/lib/cmake/sigmesh")
  message(FATAL_ERROR "the consumer found the package elsewhere: ${found}")
endif()
run(${CMAKE_COMMAND} --build ${consumer})
run(${consumer}/consumer ${mesh})

# The face count of the mesh is the second number of its OFF header; every face is a
# triangle the reader keeps. The coefficient of the constant 1 is the square root of 4 pi.
file(STRINGS ${mesh} header LIMIT_COUNT 2)
list(GET header 1 counts)
string(REGEX MATCH "^[0-9]+ ([0-9]+)" counts "${counts}")
set(expected "faces ${CMAKE_MATCH_1}\nconstant 3.544907702\nconstant 3.544907702\n")
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the consumer printed\n${output}instead of\n${expected}")
endif()

file(GLOB python_package ${prefix}/lib/python3*/*-packages/sigmesh)
if(python_package AND PYTHON)
  get_filename_component(python_dir ${python_package} DIRECTORY)
  run(${CMAKE_COMMAND} -E env PYTHONPATH=${python_dir}
      ${PYTHON} -c "print(*(lambda m: (m.__file__, m.__version__))(__import__('sigmesh')), end='')")
  if(NOT output STREQUAL "${python_package}/__init__.py ${VERSION}")
    message(FATAL_ERROR "sigmesh imported from and with the version ${output}")
  endif()
endif()

file(REMOVE_RECURSE ${WORK_DIR})

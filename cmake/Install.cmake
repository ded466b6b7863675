# What cmake --install puts under the prefix:
#   bin/sigmesh, bin/sigmesh-points, bin/sigmesh-grid   the programs
#   lib/libsigmesh_<folder>.a             one static library per folder
#   include/sigmesh/<folder>/*.h          their headers: #include "mesh/R3Mesh.h"
#   lib/cmake/sigmesh/                    find_package(sigmesh), targets sigmesh::<folder>
#   lib/python3/dist-packages/sigmesh/    the Python package
#   share/man/man1/*.1.gz                 the manual pages, one per program
#   share/doc/sigmesh/                    README.md, copyright (the licence), changelog.gz
# The headers sit below include/sigmesh so that folders named mesh/ or grid/ do not land in
# /usr/include itself. Programs and the Python module get their rules only when their
# targets exist, which is why all rules are made once the whole tree has been read.

if(CMAKE_VERSION VERSION_LESS 3.19)
  message(FATAL_ERROR "The install rules need CMake 3.19 or later")
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

# The library folders, lowest first; sigmesh_<folder> is exported as sigmesh::<folder>.
set(SIGMESH_LIBRARY_FOLDERS foundation planar geometry mesh grid spherical tool)

set(SIGMESH_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/sigmesh)
set(SIGMESH_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/sigmesh
    CACHE STRING "Where the CMake package configuration goes, relative to the prefix")
# The directory Debian's python3 reads packaged modules from (with the prefix /usr).
set(SIGMESH_INSTALL_PYTHONDIR lib/python3/dist-packages
    CACHE STRING "Where the Python package goes, relative to the prefix")

# How the package configuration makes each imported target the libraries link to. A target
# missing here stops the configuration, so that no installed package names a target its
# users cannot have.
set(SIGMESH_DEPENDENCY_Threads_Threads "find_dependency(Threads)")
set(SIGMESH_DEPENDENCY_JPEG_JPEG "find_dependency(JPEG)")
set(SIGMESH_DEPENDENCY_PkgConfig_FFTW3 "sigmesh_find_pkg_config(FFTW3 fftw3 libfftw3-dev)")
set(SIGMESH_DEPENDENCY_PkgConfig_LIBSHARP
    "sigmesh_find_pkg_config(LIBSHARP libsharp libsharp-dev)")

# The lines of the package configuration that make the imported targets the exported
# libraries link to, in the order the libraries are listed.
function(sigmesh_config_dependencies libraries out)
  set(lines "")
  foreach(library ${libraries})
    get_target_property(links ${library} INTERFACE_LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link ${links})
      # Static libraries list their private links as $<LINK_ONLY:...>; links made from
      # another directory come between markers ::@(directory) and ::@.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
      if(NOT link MATCHES "::" OR link MATCHES "^(sigmesh)?::")
        continue()
      endif()
      string(REPLACE "::" "_" key "${link}")
      if(NOT DEFINED SIGMESH_DEPENDENCY_${key})
        message(FATAL_ERROR "${library} links to ${link}, which the package configuration "
                            "cannot make: add SIGMESH_DEPENDENCY_${key} to ${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
      endif()
      list(APPEND lines "${SIGMESH_DEPENDENCY_${key}}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES lines)
  list(JOIN lines "\n" text)
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(sigmesh_install_rules)
  set(libraries "")
  set(folders "")
  foreach(folder ${SIGMESH_LIBRARY_FOLDERS})
    set(library sigmesh_${folder})
    if(NOT TARGET ${library})
      continue()
    endif()
    list(APPEND libraries ${library})
    list(APPEND folders ${folder})
    set_target_properties(${library} PROPERTIES EXPORT_NAME ${folder})
    # The headers need C++17 in every program that includes them.
    target_compile_features(${library} INTERFACE cxx_std_17)
    add_library(sigmesh::${folder} ALIAS ${library})
    install(DIRECTORY ${PROJECT_SOURCE_DIR}/${folder}/
            DESTINATION ${SIGMESH_INSTALL_INCLUDEDIR}/${folder}
            COMPONENT development FILES_MATCHING PATTERN "*.h")
  endforeach()
  # Libraries built with the sanitizers need their runtime in every program linked to them.
  if(SIGMESH_SANITIZE)
    target_link_options(sigmesh_foundation INTERFACE -fsanitize=address,undefined)
  endif()
  install(TARGETS ${libraries} EXPORT sigmeshTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
          INCLUDES DESTINATION ${SIGMESH_INSTALL_INCLUDEDIR})
  install(EXPORT sigmeshTargets NAMESPACE sigmesh:: DESTINATION ${SIGMESH_INSTALL_CMAKEDIR}
          COMPONENT development)

  sigmesh_config_dependencies("${libraries}" SIGMESH_CONFIG_DEPENDENCIES)
  list(JOIN folders " " SIGMESH_CONFIG_COMPONENTS)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/sigmeshConfig.cmake.in
                                ${PROJECT_BINARY_DIR}/cmake/sigmeshConfig.cmake
                                INSTALL_DESTINATION ${SIGMESH_INSTALL_CMAKEDIR})
  # Before 1.0 a minor version may change the libraries' interfaces.
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/cmake/sigmeshConfigVersion.cmake
                                   COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/cmake/sigmeshConfig.cmake
                ${PROJECT_BINARY_DIR}/cmake/sigmeshConfigVersion.cmake ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION ${SIGMESH_INSTALL_CMAKEDIR} COMPONENT development)

  # The target sigmesh_grid_program is the program sigmesh-grid (sigmesh_grid is its library).
  foreach(program sigmesh sigmesh-points sigmesh_grid_program)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
    endif()
  endforeach()

  # The package as it is laid out in the build tree: the compiled module and the sources
  # beside it.
  if(TARGET sigmesh_python)
    get_target_property(package_dir sigmesh_python LIBRARY_OUTPUT_DIRECTORY)
    if(NOT package_dir)
      message(FATAL_ERROR "sigmesh_python has no LIBRARY_OUTPUT_DIRECTORY, the package's "
                          "directory in the build tree, to install the package from")
    endif()
    install(TARGETS sigmesh_python LIBRARY DESTINATION ${SIGMESH_INSTALL_PYTHONDIR}/sigmesh
            COMPONENT python)
    install(DIRECTORY ${package_dir}/ DESTINATION ${SIGMESH_INSTALL_PYTHONDIR}/sigmesh
            COMPONENT python FILES_MATCHING PATTERN "*.py" REGEX "/page/[^/]+\\.(html|js|css)$"
            PATTERN "__pycache__" EXCLUDE)
  endif()

  # Every manual page in docs/, in the section its name ends with, compressed as Debian
  # installs them (gzip -n: no name or time stamp, so the bytes depend on the page alone).
  file(GLOB pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.[1-9])
  set(compressed "")
  foreach(page ${pages} ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)
    get_filename_component(name ${page} NAME)
    set(output ${PROJECT_BINARY_DIR}/documents/${name}.gz)
    add_custom_command(OUTPUT ${output}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/documents
                       COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${page} ${output}
                       DEPENDS ${page} VERBATIM)
    list(APPEND compressed ${output})
    if(name MATCHES "\\.([1-9])$")
      install(FILES ${output} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${CMAKE_MATCH_1}
              COMPONENT programs)
    endif()
  endforeach()
  add_custom_target(sigmesh_documents ALL DEPENDS ${compressed})
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
                ${PROJECT_BINARY_DIR}/documents/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
endfunction()

cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL sigmesh_install_rules)
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL include
               ${PROJECT_SOURCE_DIR}/cmake/Package.cmake)

# The Debian package: everything cmake --install puts under the prefix, under /usr.
# scripts/package.sh builds it into the build directory as sigmesh_<version>_<arch>.deb.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sigmesh)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(SIGMESH_PACKAGE_MAINTAINER
    "sigmesh maintainers <maintainers@users.noreply.c-seed-1eb37066.example>"
    CACHE STRING "Maintainer of the Debian package")
set(CPACK_PACKAGE_CONTACT "${SIGMESH_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "spherical-harmonic shape descriptors of triangle meshes around query points")
# Description lines stay within 80 columns, as Debian's policy asks.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "sigmesh reads a triangle mesh (OFF, PLY, OBJ, RAY, STL, VRML, CATT or IFS)
and a binary file of query points, and writes one spherical-harmonic shape
descriptor per point (by default invariant to rotations about the point) to a
binary SHD file. sigmesh-points makes points files; sigmesh-grid writes the
distance grid of a run as a grid file.
.
The package also carries the static libraries the programs are built on (3D
geometry, triangle meshes, voxel grids with an exact distance transform,
spherical harmonics), their headers and a CMake package configuration, and the
Python package sigmesh for the system's python3.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The Python package is byte-compiled on installation and cleaned before removal, as
# Debian's Python packages are.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/cmake/debian/postinst ${PROJECT_SOURCE_DIR}/cmake/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The libraries the programs load, found by dpkg-shlibdeps (from dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(depends "")
set(recommends "")
# Building against the installed libraries needs the development files of what they link.
set(suggests "cmake, pkg-config, g++, libfftw3-dev, libsharp-dev, libjpeg-dev")
if(TARGET sigmesh_python)
  # The compiled module is made for one interpreter version, named in its file name
  # (_core.cpython-311-...so); the interpreter does not show in its library dependencies.
  get_target_property(suffix sigmesh_python SUFFIX)
  if(suffix MATCHES "cpython-3([0-9]+)")
    set(minor ${CMAKE_MATCH_1})
    math(EXPR next "${minor} + 1")
    list(APPEND depends "python3 (>= 3.${minor})" "python3 (<< 3.${next})")
  else()
    list(APPEND depends python3)
  endif()
  list(APPEND depends python3-numpy)
  # sigmesh.plot draws with matplotlib, sigmesh.similar searches with scipy, sigmesh.batch
  # runs on Dask's distributed scheduler with a tqdm progress bar.
  # sigmesh.match, register and search use scipy, and hnswlib for long rows.
  list(APPEND recommends python3-matplotlib python3-scipy python3-dask python3-distributed
       python3-tqdm python3-hnswlib)
endif()
# sigmesh.view serves the system's three.js.
if(TARGET sigmesh_python)
  list(APPEND recommends libjs-three)
endif()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "${suggests}")

include(CPack)

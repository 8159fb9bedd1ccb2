# What `cmake --install` puts under the prefix, and the Debian package of it:
# the program with its manual page and README (component program), the
# libraries with their headers, CMake package and pkg-config file
# (development), and the Python package when it is built (python).
include(CMakePackageConfigHelpers)

install(TARGETS varnholt RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
if(BUILD_SHARED_LIBS)
  set_target_properties(varnholt PROPERTIES INSTALL_RPATH "$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
endif()
install(FILES docs/varnholt.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)

install(TARGETS varnholt_library varnholt_structures EXPORT varnholtTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT program
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(DIRECTORY include/varnholt DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
  FILES_MATCHING PATTERN "*.hpp")
install(FILES ${PROJECT_BINARY_DIR}/include/varnholt/version.hpp
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/varnholt COMPONENT development)

set(VARNHOLT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/varnholt)
install(EXPORT varnholtTargets NAMESPACE varnholt:: DESTINATION ${VARNHOLT_CMAKE_DIR} COMPONENT development)
configure_package_config_file(cmake/varnholtConfig.cmake.in ${PROJECT_BINARY_DIR}/varnholtConfig.cmake
  INSTALL_DESTINATION ${VARNHOLT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/varnholtConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/varnholtConfig.cmake ${PROJECT_BINARY_DIR}/varnholtConfigVersion.cmake
  DESTINATION ${VARNHOLT_CMAKE_DIR} COMPONENT development)

# pkg-config: a static library's consumers link its dependencies themselves.
if(BUILD_SHARED_LIBS)
  set(VARNHOLT_PC_LIBS "")
  set(VARNHOLT_PC_LIBS_PRIVATE "-lz -pthread")
else()
  set(VARNHOLT_PC_LIBS " -lz -pthread")
  set(VARNHOLT_PC_LIBS_PRIVATE "")
endif()
# The prefix relative to the file, so that it holds wherever --prefix puts it.
file(RELATIVE_PATH VARNHOLT_PC_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" VARNHOLT_PC_PREFIX "${VARNHOLT_PC_PREFIX}")
configure_file(cmake/varnholt.pc.in ${PROJECT_BINARY_DIR}/varnholt.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/varnholt.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

if(VARNHOLT_PYTHON)
  set(VARNHOLT_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE PATH
    "Where cmake --install puts the Python package, below the prefix")
  install(DIRECTORY python/varnholt DESTINATION ${VARNHOLT_PYTHON_INSTALL_DIR} COMPONENT python
    FILES_MATCHING PATTERN "*.py")
  install(TARGETS _varnholt LIBRARY DESTINATION ${VARNHOLT_PYTHON_INSTALL_DIR}/varnholt COMPONENT python)
endif()

# cpack -G DEB: one package of the program, the libraries and headers; its
# dependencies from the binaries (dpkg-shlibdeps). The Python package is
# left to pip.
set(CPACK_PACKAGE_NAME varnholt)
set(CPACK_PACKAGE_VENDOR "the varnholt developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "how tightly the backbone of a protein chain is curved")
set(CPACK_PACKAGE_CONTACT "varnholt developers <varnholt@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_COMPONENTS_ALL program development)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_PACKAGE_DESCRIPTION "From the C-alpha atoms of a protein chain varnholt computes the radius of \
the circle through every triple and of the sphere through every quadruple of atoms, each atom's global radius \
of curvature, the chain's thickness and a histogram of radii, in reports for people and for programs. \
The package holds the program and the C++ library with its headers.")
include(CPack)

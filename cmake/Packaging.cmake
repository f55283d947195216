# Installation and packaging: the library with its header, the CMake
# package (find_package(tavolink CONFIG) -> tavolink::tavolink), the
# pkg-config file, the Python binding, and the Debian package made by CPack.
# Every version number comes from project(... VERSION ...).
include(CMakePackageConfigHelpers)

set(TAVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tavolink)

install(TARGETS tavolink EXPORT tavolinkTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The unversioned link name is only needed to build against the library.
install(TARGETS tavolink LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_ONLY)

install(EXPORT tavolinkTargets NAMESPACE tavolink:: DESTINATION ${TAVO_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/tavolinkConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/tavolinkConfig.cmake INSTALL_DESTINATION ${TAVO_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tavolinkConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tavolinkConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/tavolinkConfigVersion.cmake
        DESTINATION ${TAVO_CMAKE_DIR})

file(RELATIVE_PATH TAVO_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TAVO_PC_TO_PREFIX "${TAVO_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tavolink.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tavolink.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tavolink.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# The programs (tavoreset, tavopanel, tavosim, tavoctl) install themselves
# from their own folders into the bin directory.

# The Python binding: a copy of python/tavolink in the build tree with the
# generated version module, so that tests and the installed package agree.
set(TAVO_PYTHON_BUILD_DIR ${PROJECT_BINARY_DIR}/python)
file(GLOB tavo_python_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/tavolink/*.py)
foreach(source ${tavo_python_sources})
  get_filename_component(name ${source} NAME)
  configure_file(${source} ${TAVO_PYTHON_BUILD_DIR}/tavolink/${name} COPYONLY)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/python/tavolink/_version.py.in
               ${TAVO_PYTHON_BUILD_DIR}/tavolink/_version.py @ONLY)
set(TAVO_PYTHON_DIR lib/python3/dist-packages CACHE STRING
    "Where the Python binding is installed, relative to the prefix")
install(DIRECTORY ${TAVO_PYTHON_BUILD_DIR}/tavolink DESTINATION ${TAVO_PYTHON_DIR}
        FILES_MATCHING PATTERN "*.py" PATTERN "__pycache__" EXCLUDE)

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Debian package of the whole system: cpack -G DEB in the build folder.
set(CPACK_PACKAGE_NAME tavolink)
set(CPACK_PACKAGE_VENDOR "tavolink developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The tavolink client library with its header, CMake and pkg-config files, "
    "the tools tavoctl and tavoreset, the remote front panel tavopanel, the "
    "device emulator tavosim and the Python binding.")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "tavolink developers")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs link the package's own library; dpkg-shlibdeps finds it here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_CURRENT_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS python3)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS python3-numpy)
set(CPACK_GENERATOR DEB)
include(CPack)

# Installation and packaging: the library with its header, the CMake
# package (find_package(tavolink CONFIG) -> tavolink::tavolink), the
# pkg-config file, the Python binding, and the Debian packages made by CPack
# (cmake/TavoDebian.cmake). Every version number comes from
# project(... VERSION ...). Each install rule names its component; a
# component is one Debian package:
#   lib         libtavolink1      the shared library
#   dev         libtavolink-dev   header, link name, CMake and pkg-config files,
#                                 reference documentation, examples
#   tools       tavolink-tools    tavoctl, tavoreset, tavosim (tools/, sim/)
#   tavopanel   tavopanel         the remote front panel (panel/)
#   python      python3-tavolink  the Python binding
#   tavoscope, tavobridge         programs that install with their own name
include(CMakePackageConfigHelpers)

set(TAVO_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/tavolink)

# The library needs no run path of its own: the programs carry theirs.
set_target_properties(tavolink PROPERTIES INSTALL_RPATH "")
install(TARGETS tavolink EXPORT tavolinkTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT lib
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib NAMELINK_SKIP
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
# The unversioned link name is only needed to build against the library.
install(TARGETS tavolink LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev NAMELINK_ONLY)

install(EXPORT tavolinkTargets NAMESPACE tavolink:: DESTINATION ${TAVO_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/tavolinkConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/tavolinkConfig.cmake INSTALL_DESTINATION ${TAVO_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tavolinkConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tavolinkConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/tavolinkConfigVersion.cmake
        DESTINATION ${TAVO_CMAKE_DIR} COMPONENT dev)

file(RELATIVE_PATH TAVO_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TAVO_PC_TO_PREFIX "${TAVO_PC_TO_PREFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/tavolink.pc.in ${CMAKE_CURRENT_BINARY_DIR}/tavolink.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/tavolink.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT dev)

# The examples' sources, as Debian keeps them: in the -dev package's documentation.
install(FILES ${PROJECT_SOURCE_DIR}/examples/positions_demo.c ${PROJECT_SOURCE_DIR}/examples/panel_keys_demo.c
              ${PROJECT_SOURCE_DIR}/examples/stream_csv_demo.cpp ${PROJECT_SOURCE_DIR}/examples/example_error.h
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtavolink-dev/examples COMPONENT dev)

# The programs (tavoreset, tavopanel, tavosim, tavoctl) install themselves
# from their own folders into the bin directory; the top-level CMakeLists.txt
# gives those folders their default component.
set(tavo_completion ${PROJECT_SOURCE_DIR}/tools/tavoctl/tavoctl.bash-completion)
if(EXISTS ${tavo_completion})
  install(FILES ${tavo_completion} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
          RENAME tavoctl COMPONENT tools)
endif()

# The Python binding: a copy of python/tavolink in the build tree with the
# generated version module, so that tests and the installed package agree.
set(TAVO_PYTHON_BUILD_DIR ${PROJECT_BINARY_DIR}/python)
file(GLOB tavo_python_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/python/tavolink/*.py
     ${PROJECT_SOURCE_DIR}/python/tavolink/py.typed)
foreach(source ${tavo_python_sources})
  get_filename_component(name ${source} NAME)
  configure_file(${source} ${TAVO_PYTHON_BUILD_DIR}/tavolink/${name} COPYONLY)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/python/tavolink/_version.py.in
               ${TAVO_PYTHON_BUILD_DIR}/tavolink/_version.py @ONLY)
set(TAVO_PYTHON_SITE_DIR "" CACHE STRING
    "Where the Python binding is installed, relative to the prefix (empty: where the prefix's python3 looks)")
if(EXISTS /usr/bin/python3)
  set(tavo_default_python /usr/bin/python3)
else()
  find_program(tavo_default_python NAMES python3)
endif()
set(TAVO_PYTHON_INTERPRETER "${tavo_default_python}" CACHE FILEPATH
    "The python3 whose search path decides where the binding is installed, unless PREFIX/bin/python3 exists")
configure_file(${CMAKE_CURRENT_LIST_DIR}/TavoPythonInstall.cmake.in
               ${PROJECT_BINARY_DIR}/TavoPythonInstall.cmake @ONLY)
install(SCRIPT ${PROJECT_BINARY_DIR}/TavoPythonInstall.cmake COMPONENT python)

include(TavoManPages)
include(TavoDocs)
include(TavoDebian)

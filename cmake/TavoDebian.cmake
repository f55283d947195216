# The Debian packages, one per install component, made with
#   cpack -G DEB        (in the build folder)
# Each package gets its copyright file, its compressed Debian changelog and
# its Depends from dpkg-shlibdeps; python3-tavolink names its library by hand,
# because the library it loads through ctypes is invisible to that scan.
set(TAVO_DEB_MAINTAINER "tavolink developers <tavolink@example.org>" CACHE STRING
    "Maintainer field of the Debian packages: a name and a mail address")
set(TAVO_DEB_RELEASE 1 CACHE STRING "Debian revision of the packages (the part after the '-')")
set(tavo_deb_version ${PROJECT_VERSION}-${TAVO_DEB_RELEASE})
set(tavo_deb_dir ${PROJECT_BINARY_DIR}/debian-doc)

# component|package|section|summary; the long descriptions follow below.
set(tavo_deb_packages
  "lib|libtavolink1|libs|client library for Orbel measuring display devices"
  "dev|libtavolink-dev|libdevel|client library for Orbel measuring display devices - development files"
  "tools|tavolink-tools|electronics|command-line tools and emulator for Orbel measuring display devices"
  "python|python3-tavolink|python|Python 3 binding of the client library for Orbel devices")
if(TARGET tavopanel)
  list(APPEND tavo_deb_packages "tavopanel|tavopanel|electronics|remote front panel for Orbel measuring display devices")
endif()
if(TARGET tavoscope)
  list(APPEND tavo_deb_packages "tavoscope|tavoscope|electronics|live view of the samples of Orbel measuring display devices")
endif()
if(TARGET tavobridge)
  list(APPEND tavo_deb_packages "tavobridge|tavobridge|net|MQTT bridge for Orbel measuring display devices")
endif()

set(tavo_deb_long_lib
  "tavolink connects to the networked measuring display devices of the Orbel\n"
  "family over TCP and UDP: positions, encoder inputs, triggers, a\n"
  "soft-realtime stream of samples, I/O, serial-encoder access, network\n"
  "administration and the device's front panel, all through a flat C\n"
  "interface.\n"
  "\n"
  "This package contains the shared library.")
set(tavo_deb_long_dev
  "tavolink connects to the networked measuring display devices of the Orbel\n"
  "family.\n"
  "\n"
  "This package contains what is needed to build programs on the library: the\n"
  "C header, the link name, the CMake package (find_package(tavolink)), the\n"
  "pkg-config file, the reference documentation in HTML and example programs.")
set(tavo_deb_long_tools
  "tavoctl works with a device from the shell (versions, positions, streams\n"
  "to CSV, keys, LCD, I/O, reset), tavoreset restarts a device, and tavosim\n"
  "emulates a device on a local address, so that programs can be tried\n"
  "without hardware.")
set(tavo_deb_long_python
  "The tavolink module works with Orbel measuring display devices from\n"
  "Python 3: positions, I/O, the front panel and sample streams (as numpy arrays\n"
  "where numpy is installed). It loads the shared library of the package\n"
  "libtavolink1.")
set(tavo_deb_long_tavopanel
  "tavopanel shows the LCD of an Orbel measuring display device in a window\n"
  "and sends the presses of its keypad, like the device's own front panel.")
set(tavo_deb_long_tavoscope
  "tavoscope plots the positions that an Orbel measuring display device\n"
  "streams, live, and can record them.")
set(tavo_deb_long_tavobridge
  "tavobridge is a daemon that publishes the readings of Orbel measuring\n"
  "display devices to an MQTT broker and passes commands back to them.")

# The copyright file in Debian's machine-readable format, with the licence
# text from LICENSE.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE tavo_license_lines)
list(GET tavo_license_lines 2 tavo_copyright_line)
string(REGEX REPLACE "^Copyright \\(c\\) " "" tavo_copyright_holder "${tavo_copyright_line}")
set(tavo_license_text "")
list(SUBLIST tavo_license_lines 4 -1 tavo_license_body)
foreach(line IN LISTS tavo_license_body)
  if(line STREQUAL "")
    string(APPEND tavo_license_text " .\n")
  else()
    string(APPEND tavo_license_text " ${line}\n")
  endif()
endforeach()
file(WRITE ${tavo_deb_dir}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: tavolink\n"
  "\n"
  "Files: *\n"
  "Copyright: ${tavo_copyright_holder}\n"
  "License: Expat\n"
  "\n"
  "License: Expat\n"
  "${tavo_license_text}")
configure_file(${PROJECT_SOURCE_DIR}/CHANGELOG.md ${tavo_deb_dir}/CHANGELOG.md COPYONLY)

string(TIMESTAMP tavo_deb_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
find_program(TAVO_GZIP gzip REQUIRED)
function(tavo_gzip source target)  # gzip -9n: best compression, no time stamp or name
  execute_process(COMMAND ${TAVO_GZIP} -9n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${source} failed (${status})")
  endif()
endfunction()
tavo_gzip(${tavo_deb_dir}/CHANGELOG.md ${tavo_deb_dir}/changelog.gz)

set(tavo_deb_components "")
foreach(entry IN LISTS tavo_deb_packages)
  string(REPLACE "|" ";" entry "${entry}")
  list(GET entry 0 component)
  list(GET entry 1 package)
  list(GET entry 2 section)
  list(GET entry 3 summary)
  string(TOUPPER ${component} key)
  list(APPEND tavo_deb_components ${component})
  file(WRITE ${tavo_deb_dir}/${package}/changelog.Debian
    "tavolink (${tavo_deb_version}) unstable; urgency=medium\n\n"
    "  * Release ${PROJECT_VERSION}; the changes are listed in\n"
    "    /usr/share/doc/libtavolink1/changelog.gz.\n\n"
    " -- ${TAVO_DEB_MAINTAINER}  ${tavo_deb_date}\n")
  tavo_gzip(${tavo_deb_dir}/${package}/changelog.Debian ${tavo_deb_dir}/${package}/changelog.Debian.gz)
  install(FILES ${tavo_deb_dir}/copyright ${tavo_deb_dir}/${package}/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  set(CPACK_DEBIAN_${key}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${key}_PACKAGE_SECTION ${section})
  string(CONCAT CPACK_COMPONENT_${key}_DESCRIPTION "${summary}\n" ${tavo_deb_long_${component}})
endforeach()
install(FILES ${tavo_deb_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtavolink1 COMPONENT lib)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavolink)
set(CPACK_PACKAGE_VENDOR "tavolink developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Left at CPack's default, which CPack does not put before a component's
# description: the first line of each description above is its summary.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# Installed with DESTDIR and the final prefix, so that install steps that
# depend on the prefix (the Python binding's folder) see /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${tavo_deb_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAVO_DEB_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SOURCE tavolink)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVO_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs link the project's own library. dpkg-shlibdeps finds it in a
# package tree of its own here, whose DEBIAN/shlibs names its package, so the
# programs' packages depend on libtavolink1 like on any other library.
set(tavo_shlibs_root ${PROJECT_BINARY_DIR}/debian-shlibs)
file(MAKE_DIRECTORY ${tavo_shlibs_root}/DEBIAN ${tavo_shlibs_root}/usr/lib)
file(WRITE ${tavo_shlibs_root}/DEBIAN/shlibs
  "libtavolink ${PROJECT_VERSION_MAJOR} libtavolink1 (>= ${PROJECT_VERSION})\n")
file(CREATE_LINK ${PROJECT_BINARY_DIR}/lib/libtavolink.so.${PROJECT_VERSION_MAJOR}
     ${tavo_shlibs_root}/usr/lib/libtavolink.so.${PROJECT_VERSION_MAJOR} SYMBOLIC)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${tavo_shlibs_root}/usr/lib)
# The library's own package states the same in its shlibs file, and lets
# dpkg's trigger run ldconfig.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
file(WRITE ${tavo_deb_dir}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIB_PACKAGE_CONTROL_EXTRA ${tavo_deb_dir}/triggers)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libtavolink1 (= ${tavo_deb_version})")
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "libtavolink1 (= ${tavo_deb_version}), python3")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS python3-numpy)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
# The bridge talks to a broker, which may run on this machine or elsewhere.
set(CPACK_DEBIAN_TAVOBRIDGE_PACKAGE_SUGGESTS mosquitto)
include(CPack)

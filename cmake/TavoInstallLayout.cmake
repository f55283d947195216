# Where installed programs look for the library. The run path is relative to
# the program ($ORIGIN), so an installation works under any prefix, also in
# a staging root or after being moved, without ldconfig or LD_LIBRARY_PATH.
# Included before the targets are made: CMAKE_INSTALL_RPATH is read when a
# target is created.
if(NOT WIN32 AND NOT APPLE)
  file(RELATIVE_PATH tavo_bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set(CMAKE_INSTALL_RPATH "$ORIGIN/${tavo_bin_to_lib}")
  unset(tavo_bin_to_lib)
endif()

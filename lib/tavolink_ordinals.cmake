# Windows programs bind to tavolink by export ordinal, so that a rebuilt
# DLL with the same ordinals serves them whatever the order of its names.
# This makes the target tavolink_ordinal_imports: tavolink's header and an
# import library whose entries carry only the ordinals of tavolink.def
# (NONAME). The DLL itself keeps its names.
include_guard(GLOBAL)

set(_tavo_named_def ${CMAKE_CURRENT_LIST_DIR}/tavolink.def)
set(_tavo_ordinal_def ${CMAKE_BINARY_DIR}/lib/tavolink_ordinals.def)
set(_tavo_ordinal_lib ${CMAKE_BINARY_DIR}/lib/tavolink_ordinals.dll.a)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_tavo_named_def})

file(STRINGS ${_tavo_named_def} _tavo_exports REGEX "^[ \t]*Tavo[A-Za-z0-9_]*[ \t]+@[0-9]+")
set(_tavo_content "LIBRARY tavolink.dll\nEXPORTS\n")
foreach(_line IN LISTS _tavo_exports)
  string(REGEX REPLACE "^[ \t]*([A-Za-z0-9_]+)[ \t]+@([0-9]+).*$" "    \\1 @\\2 NONAME\n"
         _entry "${_line}")
  string(APPEND _tavo_content "${_entry}")
endforeach()
list(LENGTH _tavo_exports _tavo_count)
if(NOT _tavo_count EQUAL 128)
  message(FATAL_ERROR "tavolink.def: found ${_tavo_count} exports with ordinals, expected 128")
endif()
file(CONFIGURE OUTPUT ${_tavo_ordinal_def} CONTENT "${_tavo_content}")

find_program(CMAKE_DLLTOOL NAMES x86_64-w64-mingw32-dlltool dlltool REQUIRED)
add_custom_command(OUTPUT ${_tavo_ordinal_lib}
  COMMAND ${CMAKE_DLLTOOL} --input-def ${_tavo_ordinal_def} --dllname tavolink.dll
          --output-lib ${_tavo_ordinal_lib}
  DEPENDS ${_tavo_ordinal_def}
  COMMENT "Making the ordinal import library of tavolink.dll")
add_custom_target(tavolink_ordinal_implib DEPENDS ${_tavo_ordinal_lib})

add_library(tavolink_ordinal_imports INTERFACE)
target_include_directories(tavolink_ordinal_imports INTERFACE ${CMAKE_CURRENT_LIST_DIR}/include)
target_link_libraries(tavolink_ordinal_imports INTERFACE ${_tavo_ordinal_lib})
# Programs that bind by ordinal still need the DLL beside them.
add_dependencies(tavolink_ordinal_imports tavolink_ordinal_implib tavolink)

# Build step: tavolink.h must define exactly the result codes of the
# library's list (lib/src/result_codes.h), with the same values. The compiler
# already checks each listed code against the header; this catches a code
# that the header defines and the list lacks.
# Usage: cmake -DHEADER=... -DLIST=... -DSTAMP=... -P CheckResultCodes.cmake
file(STRINGS "${HEADER}" header_lines REGEX "^#define Tavo_[A-Za-z]+ +\\(\\(uint32_t\\)0x[0-9a-fA-F]+u\\)")
# The list's lines end in a backslash, which would escape CMake's list
# separator, so the entries are matched in the whole text.
file(READ "${LIST}" list_text)
string(REGEX MATCHALL "X\\([A-Za-z]+, 0x[0-9a-fA-F]+u," list_lines "${list_text}")

set(header_codes "")
foreach(line IN LISTS header_lines)
  string(REGEX REPLACE "^#define Tavo_([A-Za-z]+) +\\(\\(uint32_t\\)(0x[0-9a-fA-F]+)u\\).*" "\\1=\\2" entry "${line}")
  list(APPEND header_codes "${entry}")
endforeach()
set(list_codes "")
foreach(line IN LISTS list_lines)
  string(REGEX REPLACE "X\\(([A-Za-z]+), (0x[0-9a-fA-F]+)u," "\\1=\\2" entry "${line}")
  list(APPEND list_codes "${entry}")
endforeach()

list(LENGTH list_codes list_count)
if(list_count EQUAL 0)
  message(FATAL_ERROR "${LIST}: no result codes found; the list's format changed, update ${CMAKE_CURRENT_LIST_FILE}")
endif()
set(only_header ${header_codes})
list(REMOVE_ITEM only_header ${list_codes})
set(only_list ${list_codes})
list(REMOVE_ITEM only_list ${header_codes})
if(only_header OR only_list)
  message(FATAL_ERROR "tavolink.h and result_codes.h disagree on result codes\n"
    "  only in ${HEADER}: ${only_header}\n"
    "  only in ${LIST}: ${only_list}\n"
    "Add the code to both, with the same value.")
endif()
file(WRITE "${STAMP}" "${list_count} result codes\n")

# Manual pages, gzipped as Debian installs them. tavoctl, tavosim and
# tavopanel (and the later programs, once they exist) get theirs from their
# --help and --version texts through help2man; tavoreset, which has no
# options, has a written one (docs/man/tavoreset.1).
# Sanitizer builds leave them to the default build: their programs and
# library print reports and cannot be loaded into an uninstrumented python3.
if(NOT TAVO_BUILD_DOCS OR CMAKE_CROSSCOMPILING OR WIN32 OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  return()
endif()
find_program(TAVO_HELP2MAN help2man)
find_program(TAVO_GZIP gzip REQUIRED)
set(tavo_man_dir ${PROJECT_BINARY_DIR}/man)
set(tavo_man_pages "")

function(tavo_man_install page component)
  install(FILES ${tavo_man_dir}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
endfunction()

# The SEE ALSO section of each generated page: the other programs.
set(tavo_man_programs tavoctl tavoreset tavosim)
foreach(program tavopanel tavoscope tavobridge)
  if(TARGET ${program})
    list(APPEND tavo_man_programs ${program})
  endif()
endforeach()

# program: a target with --help and --version; summary: the NAME line.
function(tavo_man_from_help program component summary)
  if(NOT TARGET ${program})
    return()
  endif()
  if(NOT TAVO_HELP2MAN)
    message(STATUS "help2man not found: ${program} gets no manual page (scripts/install-deps.sh installs it)")
    return()
  endif()
  set(others ${tavo_man_programs})
  list(REMOVE_ITEM others ${program})
  list(TRANSFORM others PREPEND ".BR ")
  list(TRANSFORM others APPEND " (1)")
  list(JOIN others ",\n" see_also)
  string(CONCAT text "[SEE ALSO]\n${see_also}\n.PP\n"
    "The library's reference documentation is in\n"
    "/usr/share/doc/libtavolink-dev/html (package libtavolink-dev).\n")
  file(CONFIGURE OUTPUT ${tavo_man_dir}/${program}.h2m CONTENT "${text}")
  add_custom_command(OUTPUT ${tavo_man_dir}/${program}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tavo_man_dir}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${TAVO_HELP2MAN} --no-info --no-discard-stderr --name=${summary}
            --include=${tavo_man_dir}/${program}.h2m
            --output=${tavo_man_dir}/${program}.1 $<TARGET_FILE:${program}>
    COMMAND ${TAVO_GZIP} -9nf ${tavo_man_dir}/${program}.1
    DEPENDS ${program} ${tavo_man_dir}/${program}.h2m
    COMMENT "Manual page of ${program} (help2man)" VERBATIM)
  set_property(GLOBAL APPEND PROPERTY tavo_man_pages ${tavo_man_dir}/${program}.1.gz)
  tavo_man_install(${program} ${component})
endfunction()

tavo_man_from_help(tavoctl tools "work with an Orbel measuring display device from the shell")
tavo_man_from_help(tavosim tools "emulate an Orbel measuring display device")
tavo_man_from_help(tavopanel tavopanel "remote front panel of an Orbel measuring display device")
tavo_man_from_help(tavoscope tavoscope "live view of the samples of an Orbel measuring display device")
tavo_man_from_help(tavobridge tavobridge "put Orbel measuring display devices on an MQTT broker")

configure_file(${PROJECT_SOURCE_DIR}/docs/man/tavoreset.1 ${tavo_man_dir}/tavoreset.1 @ONLY)
add_custom_command(OUTPUT ${tavo_man_dir}/tavoreset.1.gz
  COMMAND ${TAVO_GZIP} -9nc ${tavo_man_dir}/tavoreset.1 > ${tavo_man_dir}/tavoreset.1.gz
  DEPENDS ${tavo_man_dir}/tavoreset.1 COMMENT "Manual page of tavoreset")
set_property(GLOBAL APPEND PROPERTY tavo_man_pages ${tavo_man_dir}/tavoreset.1.gz)
tavo_man_install(tavoreset tools)

get_property(tavo_man_outputs GLOBAL PROPERTY tavo_man_pages)
add_custom_target(man_pages ALL DEPENDS ${tavo_man_outputs})

# The reference documentation: Doxygen on the public header with the main
# page (docs/reference/) and the examples, and the Python binding's
# docstrings rendered by pydoc beside it. Target `docs` (part of the default
# build where doxygen is installed); installed with libtavolink-dev into
# share/doc/libtavolink-dev/html. Doxygen's warnings go to
# docs/doxygen-warnings.log in the build folder; the ecosystem test wants it empty.
# Sanitizer builds leave them to the default build: their programs and
# library print reports and cannot be loaded into an uninstrumented python3.
if(NOT TAVO_BUILD_DOCS OR CMAKE_CROSSCOMPILING OR WIN32 OR CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  return()
endif()
find_program(TAVO_DOXYGEN doxygen)
if(NOT TAVO_DOXYGEN)
  message(STATUS "doxygen not found: no reference documentation (scripts/install-deps.sh installs it)")
  return()
endif()

set(tavo_docs_dir ${PROJECT_BINARY_DIR}/docs)
file(GLOB tavo_docs_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/reference/*
     ${PROJECT_SOURCE_DIR}/examples/*.c ${PROJECT_SOURCE_DIR}/examples/*.cpp
     ${PROJECT_SOURCE_DIR}/examples/*.h)
file(GLOB tavo_python_modules CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/python/tavolink
     ${PROJECT_SOURCE_DIR}/python/tavolink/*.py)
set(tavo_pydoc_modules tavolink)
foreach(module IN LISTS tavo_python_modules)
  string(REGEX REPLACE "\\.py$" "" module "${module}")
  if(NOT module MATCHES "^_")
    list(APPEND tavo_pydoc_modules tavolink.${module})
  endif()
endforeach()

add_custom_command(OUTPUT ${tavo_docs_dir}/api/index.html
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${tavo_docs_dir}/api
  COMMAND ${CMAKE_COMMAND} -E env TAVO_VERSION=${PROJECT_VERSION} TAVO_DOCS_DIR=${tavo_docs_dir}
          ${TAVO_DOXYGEN} docs/Doxyfile
  # pydoc writes its pages into the current folder.
  COMMAND ${CMAKE_COMMAND} -E make_directory ${tavo_docs_dir}/api/python
  COMMAND ${CMAKE_COMMAND} -E chdir ${tavo_docs_dir}/api/python
          ${CMAKE_COMMAND} -E env PYTHONPATH=${TAVO_PYTHON_BUILD_DIR} PYTHONDONTWRITEBYTECODE=1
          TAVOLINK_LIBRARY=$<TARGET_FILE:tavolink>
          ${TAVO_PYTHON_INTERPRETER} -m pydoc -w ${tavo_pydoc_modules}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
  DEPENDS ${PROJECT_SOURCE_DIR}/docs/Doxyfile ${PROJECT_SOURCE_DIR}/lib/include/tavolink.h
          ${tavo_docs_inputs} ${tavo_python_sources} tavolink
  COMMENT "Reference documentation (doxygen, pydoc) -> ${tavo_docs_dir}/api/index.html" VERBATIM)
add_custom_target(docs ALL DEPENDS ${tavo_docs_dir}/api/index.html)
install(DIRECTORY ${tavo_docs_dir}/api/ DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/libtavolink-dev/html
        COMPONENT dev)

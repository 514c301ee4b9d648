# The reference manual: HTML from the public headers (every library's HEADERS, nothing of a
# detail/ folder, nothing of platform/qt/) by Doxygen, with README.md as its main page.
#
#   cmake --build build --target docs      # build/docs/html/index.html
#
# Installed to share/doc/ximage3/html when it has been built (component documentation, which
# debian/ puts into libximage3-doc). A warning is an error: every public class and function is
# documented by its header's comments (tools/doxygen-filter.py shows Doxygen our // comments).
find_package(Doxygen)
find_package(Python3 COMPONENTS Interpreter)
if(NOT DOXYGEN_FOUND OR NOT Python3_Interpreter_FOUND)
    message(STATUS "Doxygen or Python 3 missing: no reference manual (target docs)")
    return()
endif()

set(XIMAGE3_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
get_property(_ximage3_doc_headers GLOBAL PROPERTY XIMAGE3_PUBLIC_HEADERS)
list(REMOVE_DUPLICATES _ximage3_doc_headers)
list(SORT _ximage3_doc_headers)
list(TRANSFORM _ximage3_doc_headers PREPEND ${PROJECT_SOURCE_DIR}/)
list(JOIN _ximage3_doc_headers " \\\n    " XIMAGE3_DOCS_INPUT)
string(PREPEND XIMAGE3_DOCS_INPUT "${PROJECT_SOURCE_DIR}/README.md \\\n    ")
# The manual: every public member in it, any warning an error.
set(XIMAGE3_DOCS_EXTRACT_ALL YES)
set(XIMAGE3_DOCS_HTML YES)
set(XIMAGE3_DOCS_WARN_AS_ERROR YES)
set(XIMAGE3_DOCS_WARNINGS ${XIMAGE3_DOCS_DIR}/warnings.log)
configure_file(${CMAKE_CURRENT_LIST_DIR}/docs/Doxyfile.in ${XIMAGE3_DOCS_DIR}/Doxyfile @ONLY)
# The coverage: the same input with only what is described, every undescribed item a warning
# (tools/doc-coverage.sh judges them).
set(XIMAGE3_DOCS_EXTRACT_ALL NO)
set(XIMAGE3_DOCS_HTML NO)
set(XIMAGE3_DOCS_WARN_AS_ERROR NO)
set(XIMAGE3_DOCS_WARNINGS ${XIMAGE3_DOCS_DIR}/coverage/undocumented.log)
configure_file(${CMAKE_CURRENT_LIST_DIR}/docs/Doxyfile.in ${XIMAGE3_DOCS_DIR}/coverage/Doxyfile
               @ONLY)

add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${XIMAGE3_DOCS_DIR}/html
    COMMAND ${DOXYGEN_EXECUTABLE} ${XIMAGE3_DOCS_DIR}/Doxyfile
    DEPENDS ${_ximage3_doc_headers} ${PROJECT_SOURCE_DIR}/README.md
            ${PROJECT_SOURCE_DIR}/tools/doxygen-filter.py
    WORKING_DIRECTORY ${XIMAGE3_DOCS_DIR}
    COMMENT "The reference manual, by Doxygen, in ${XIMAGE3_DOCS_DIR}/html"
    VERBATIM)

# Installed when built: cmake --build build --target docs before cmake --install or cpack.
install(DIRECTORY ${XIMAGE3_DOCS_DIR}/html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ximage3
        COMPONENT documentation
        OPTIONAL)

# The tests: the manual builds without a warning, and every public class and free function has
# a description (members without one are listed, not failed).
if(XIMAGE3_BUILD_TESTS)
    add_test(NAME docs COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target docs)
    add_test(NAME docs_coverage
        COMMAND bash ${PROJECT_SOURCE_DIR}/tools/doc-coverage.sh ${DOXYGEN_EXECUTABLE}
                ${XIMAGE3_DOCS_DIR}/coverage)
    # One Doxygen at a time over the same folder.
    set_tests_properties(docs docs_coverage PROPERTIES RESOURCE_LOCK ximage3_docs)
endif()

# The reference manual: HTML from the user's manual (docs/manual/*.md: the main page, getting
# started, a page per unit, the examples shown from examples/) and the public headers (every
# library's HEADERS, nothing of a detail/ folder, of platform/qt/ only the Qt-facing
# QtHost.h) by Doxygen.
#
#   cmake --build build --target docs      # build/docs/html/index.html
#
# Installed to share/doc/ximage3/html when it has been built (component documentation, which
# debian/ puts into libximage3-doc). A warning is an error: every public class and function is
# documented by its header's comments (tools/doxygen-filter.py shows Doxygen our // comments),
# every reference of the manual's pages names a documented declaration, and every link and image
# of the pages leads to a file of the manual itself (tools/doc-links.py): nothing of the source
# tree that the packages do not ship.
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
# The pages: the main page first, then the rest as the main page lists them.
set(XIMAGE3_DOCS_MANUAL ${PROJECT_SOURCE_DIR}/docs/manual)
file(GLOB _ximage3_doc_pages CONFIGURE_DEPENDS ${XIMAGE3_DOCS_MANUAL}/*.md)
list(SORT _ximage3_doc_pages)
list(REMOVE_ITEM _ximage3_doc_pages ${XIMAGE3_DOCS_MANUAL}/index.md)
list(PREPEND _ximage3_doc_pages ${XIMAGE3_DOCS_MANUAL}/index.md)
file(GLOB _ximage3_doc_images CONFIGURE_DEPENDS ${XIMAGE3_DOCS_MANUAL}/images/*)
file(GLOB_RECURSE _ximage3_doc_examples CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/*)
set(_ximage3_doc_input ${_ximage3_doc_pages} ${_ximage3_doc_headers})
list(JOIN _ximage3_doc_input " \\\n    " XIMAGE3_DOCS_INPUT)
# The manual: every public member in it, any warning an error.
set(XIMAGE3_DOCS_EXTRACT_ALL YES)
set(XIMAGE3_DOCS_HTML YES)
set(XIMAGE3_DOCS_WARN_AS_ERROR YES)
set(XIMAGE3_DOCS_WARNINGS ${XIMAGE3_DOCS_DIR}/warnings.log)
configure_file(${CMAKE_CURRENT_LIST_DIR}/docs/Doxyfile.in ${XIMAGE3_DOCS_DIR}/Doxyfile @ONLY)
# The coverage: the headers with only what is described, every undescribed item a warning
# (tools/doc-coverage.sh judges them).
list(JOIN _ximage3_doc_headers " \\\n    " XIMAGE3_DOCS_INPUT)
set(XIMAGE3_DOCS_EXTRACT_ALL NO)
set(XIMAGE3_DOCS_HTML NO)
set(XIMAGE3_DOCS_WARN_AS_ERROR NO)
set(XIMAGE3_DOCS_WARNINGS ${XIMAGE3_DOCS_DIR}/coverage/undocumented.log)
configure_file(${CMAKE_CURRENT_LIST_DIR}/docs/Doxyfile.in ${XIMAGE3_DOCS_DIR}/coverage/Doxyfile
               @ONLY)

add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E remove_directory ${XIMAGE3_DOCS_DIR}/html
    COMMAND ${DOXYGEN_EXECUTABLE} ${XIMAGE3_DOCS_DIR}/Doxyfile
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/doc-links.py ${XIMAGE3_DOCS_DIR}/html
    DEPENDS ${_ximage3_doc_headers} ${_ximage3_doc_pages} ${_ximage3_doc_images}
            ${_ximage3_doc_examples} ${PROJECT_SOURCE_DIR}/tools/doxygen-filter.py
            ${PROJECT_SOURCE_DIR}/tools/doc-links.py
    WORKING_DIRECTORY ${XIMAGE3_DOCS_DIR}
    COMMENT "The reference manual, by Doxygen, in ${XIMAGE3_DOCS_DIR}/html"
    VERBATIM)

# Installed when built: cmake --build build --target docs before cmake --install or cpack.
install(DIRECTORY ${XIMAGE3_DOCS_DIR}/html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ximage3
        COMPONENT documentation
        OPTIONAL)

# The tests: the manual builds without a warning and without a broken link or image, every
# public class and free function has a description, and none takes over a neighbour's
# (tools/doc-summaries.py).
if(XIMAGE3_BUILD_TESTS)
    add_test(NAME docs_summaries
        COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/doc-summaries.py
                ${_ximage3_doc_headers})
    add_test(NAME docs COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target docs)
    add_test(NAME docs_coverage
        COMMAND bash ${PROJECT_SOURCE_DIR}/tools/doc-coverage.sh ${DOXYGEN_EXECUTABLE}
                ${XIMAGE3_DOCS_DIR}/coverage)
    # One Doxygen at a time over the same folder.
    set_tests_properties(docs docs_coverage PROPERTIES RESOURCE_LOCK ximage3_docs)
endif()

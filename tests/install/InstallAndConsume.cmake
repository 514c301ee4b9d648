# Run by the test install_and_consume (cmake -P): installs BINARY_DIR into WORK_DIR/prefix,
# checks what was installed, then builds and runs the consumer project against the prefix.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/InstallIntoPrefix.cmake)
set(consumer_build ${WORK_DIR}/consumer-build)

# --- What the prefix holds. ---
# The library folder is lib, or lib64 or lib/<multiarch> where GNUInstallDirs chooses so.
set(problems "")
file(GLOB_RECURSE configs ${prefix}/XImage3Config.cmake)
list(LENGTH configs config_count)
if(NOT config_count EQUAL 1)
    message(FATAL_ERROR "expected one XImage3Config.cmake under ${prefix}, found: ${configs}")
endif()
get_filename_component(package_dir ${configs} DIRECTORY)
foreach(file XImage3ConfigVersion.cmake XImage3Targets.cmake FormResource.cmake
             EmbedFormResource.cmake)
    if(NOT EXISTS ${package_dir}/${file})
        list(APPEND problems "missing ${file} beside XImage3Config.cmake")
    endif()
endforeach()
foreach(file
        bin/rotation-demo bin/showcase
        share/ximage3/plim256b.bmp share/ximage3/color1.pal share/ximage3/day.pal
        share/ximage3/greys.pal share/ximage3/warm.pal share/ximage3/rainbow.pal
        include/XImage3/ximage3/ximage3.h include/XImage3/raster/raster.h
        include/XImage3/platform/bmp/BmpImage.h include/XImage3/platform/forms/WinMain.h
        include/XImage3/platform/streaming/FormResources.h)
    if(NOT EXISTS ${prefix}/${file})
        list(APPEND problems "missing ${file}")
    endif()
endforeach()
file(GLOB_RECURSE libraries ${prefix}/libximage3*.a ${prefix}/libximage3*.so*)
set(library_names "")
foreach(library IN LISTS libraries)
    get_filename_component(name ${library} NAME)
    list(APPEND library_names ${name})
endforeach()
list(SORT library_names)
string(REPLACE "," ";" expected_libraries "${LIBRARY_FILES}")
list(SORT expected_libraries)
if(NOT library_names STREQUAL expected_libraries)
    list(APPEND problems "expected the libraries ${expected_libraries}, found: ${library_names}")
endif()

# The shared libraries export the public interface and nothing private: no symbol of a detail
# namespace of ours, no class of a private header, nothing of the standard library. Nothing
# installed names a run path: the build tree's is gone.
file(GLOB_RECURSE binaries ${prefix}/libximage3*.so.*.*.* ${prefix}/bin/*)
foreach(binary IN LISTS binaries)
    execute_process(COMMAND readelf -d ${binary} OUTPUT_VARIABLE dynamic RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        list(APPEND problems "readelf -d ${binary} failed")
    elseif(dynamic MATCHES "(RPATH|RUNPATH)")
        list(APPEND problems "${binary} names a run path")
    endif()
endforeach()
string(REPLACE "," ";" private_classes "${PRIVATE_CLASSES}")
file(GLOB_RECURSE shared_libraries ${prefix}/libximage3*.so)
foreach(library IN LISTS shared_libraries)
    execute_process(COMMAND nm -DC --defined-only ${library} OUTPUT_VARIABLE symbols)
    string(REPLACE "\n" ";" symbols "${symbols}")
    foreach(symbol IN LISTS symbols)
        # The name, after the address and the kind.
        string(REGEX REPLACE "^[0-9a-f]* *[A-Za-z] " "" name "${symbol}")
        string(REGEX REPLACE "^(vtable for|typeinfo for|typeinfo name for|VTT for|non-virtual thunk to|guard variable for) " "" name "${name}")
        # A function template's instantiation is named after its result type.
        string(REGEX REPLACE "^(void|bool|int|unsigned|long) " "" name "${name}")
        # The standard library's instantiations, over types of ours or its own, are no part of
        # the interface: the version script (cmake/ximage3.map.in) keeps them all inside.
        if(name MATCHES "^(std|__gnu_cxx)::")
            list(APPEND problems "${library} exports ${name}")
            continue()
        endif()
        # Classes by their name inside our namespaces.
        string(REGEX REPLACE "^ximage3::([a-z][a-z0-9_]*::)*" "" unqualified "${name}")
        string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" head "${unqualified}")
        if(name MATCHES "(^|[^_])detail::" OR (head AND head IN_LIST private_classes))
            list(APPEND problems "${library} exports ${name}")
        endif()
    endforeach()
endforeach()
if(SHARED AND NOT shared_libraries)
    list(APPEND problems "no shared library installed")
endif()

# Of the toolkit's side only its public headers (QT_HEADERS: the Qt-facing ones), none of a
# detail/ folder (the private ones), no other that reaches Qt; and every public header of the
# class library is there.
string(REPLACE "," ";" qt_headers "${QT_HEADERS}")
if(NOT qt_headers)
    list(APPEND problems "no Qt-facing header named")
endif()
set(include_root ${prefix}/include/XImage3)
file(GLOB_RECURSE private_installed RELATIVE ${include_root}
     ${include_root}/platform/qt/* ${include_root}/*/detail/*)
list(REMOVE_ITEM private_installed ${qt_headers})
if(private_installed)
    list(APPEND problems "private headers installed: ${private_installed}")
endif()
file(GLOB_RECURSE source_headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/platform/*.h)
foreach(header IN LISTS source_headers)
    if(header MATCHES "/detail/" OR (header MATCHES "^platform/qt/" AND NOT header IN_LIST qt_headers))
        continue()
    endif()
    if(NOT EXISTS ${include_root}/${header})
        list(APPEND problems "public header not installed: ${header}")
    endif()
endforeach()
file(GLOB_RECURSE installed_headers RELATIVE ${include_root} ${include_root}/*)
foreach(header IN LISTS installed_headers)
    if(header IN_LIST qt_headers)
        continue()
    endif()
    file(STRINGS ${include_root}/${header} qt_lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Q|qt|Qt)")
    if(qt_lines)
        list(APPEND problems "${header} includes Qt: ${qt_lines}")
    endif()
endforeach()
if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "the installed tree is not as it should be:\n  ${text}")
endif()

# --- Every declaration of the installed headers is in the libraries. ---
# Doxygen lists the headers' functions and variables (XML), tools/make-export-check.py writes
# a program that names each of them, and the consumer project links it against the libraries.
if(NOT DOXYGEN OR NOT PYTHON)
    message(FATAL_ERROR "Doxygen and Python 3 list the installed declarations: install doxygen")
endif()
set(export_check ${WORK_DIR}/export-check)
file(MAKE_DIRECTORY ${export_check})
file(WRITE ${export_check}/Doxyfile "
INPUT = ${include_root}
RECURSIVE = YES
FILE_PATTERNS = *.h
STRIP_FROM_PATH = ${include_root}
EXTENSION_MAPPING = h=C++
EXTRACT_ALL = YES
EXTRACT_STATIC = YES
EXCLUDE_SYMBOLS = detail detail::* *::detail *::detail::*
ENABLE_PREPROCESSING = YES
MACRO_EXPANSION = YES
EXPAND_ONLY_PREDEF = YES
PREDEFINED = XIMAGE3_API= RASTER_API=
OUTPUT_DIRECTORY = ${export_check}
GENERATE_HTML = NO
GENERATE_LATEX = NO
GENERATE_XML = YES
XML_PROGRAMLISTING = NO
QUIET = YES
WARNINGS = NO
")
run("Doxygen over the installed headers" ${DOXYGEN} ${export_check}/Doxyfile)
run("make-export-check.py" ${PYTHON} ${EXPORT_CHECK_GENERATOR} ${export_check}/xml
    ${export_check}/ExportCheck.cpp)

# --- The consumer, against the prefix and nothing of this tree. ---
set(configure_args -S ${CONSUMER_DIR} -B ${consumer_build} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -DEXPECTED_PREFIX=${prefix}
    -DEXPORT_CHECK_SOURCE=${export_check}/ExportCheck.cpp
    -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
if(CONFIG)
    list(APPEND configure_args -DCMAKE_BUILD_TYPE=${CONFIG})
endif()
if(QT6_DIR)
    list(APPEND configure_args -DQt6_DIR=${QT6_DIR})
endif()
list(JOIN qt_headers "," qt_header_list)
list(APPEND configure_args -DQT_HEADERS=${qt_header_list})
run("configuring the consumer" ${CMAKE_COMMAND} ${configure_args})
# First alone, so that its failure says what it means.
run("linking the export check (an undefined reference is a declaration that the libraries do not export)"
    ${CMAKE_COMMAND} --build ${consumer_build} --target export_check ${config_args})
run("building the consumer" ${CMAKE_COMMAND} --build ${consumer_build} --parallel 2 ${config_args})

find_program(consumer NAMES consumer PATHS ${consumer_build} ${consumer_build}/${CONFIG}
             NO_DEFAULT_PATH REQUIRED)
run("the consumer" ${consumer} ${prefix}/share/ximage3)
find_program(qt_consumer NAMES qt_consumer PATHS ${consumer_build} ${consumer_build}/${CONFIG}
             NO_DEFAULT_PATH REQUIRED)
run("the Qt consumer" ${qt_consumer})

# The installed programs start: without a display they say so and exit with 1 (with one
# they would open their window and wait for the user). They carry no run path: the shared
# libraries of a prefix outside the system's are found through LD_LIBRARY_PATH.
list(GET libraries 0 library)
get_filename_component(libdir ${library} DIRECTORY)
foreach(program rotation-demo showcase)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                --unset=QT_QPA_PLATFORM "LD_LIBRARY_PATH=${libdir}" ${prefix}/bin/${program}
        WORKING_DIRECTORY ${prefix}/share/ximage3
        RESULT_VARIABLE rc ERROR_VARIABLE err OUTPUT_QUIET)
    if(NOT rc EQUAL 1 OR NOT err MATCHES "no display available")
        message(FATAL_ERROR "installed ${program}: exit ${rc}, ${err}")
    endif()
endforeach()
message(STATUS "installed into ${prefix}; the consumer passed")

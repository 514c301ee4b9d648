# Run by the test installed_examples_build (cmake -P): installs BINARY_DIR into WORK_DIR/prefix,
# then builds each example from its installed copy (share/doc/libximage3-doc/examples/<name>),
# copied elsewhere as a user would copy it, against that prefix and nothing of the source tree.
# The first program is also built with pkg-config alone, as the manual shows it.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/InstallIntoPrefix.cmake)

set(installed ${prefix}/share/doc/libximage3-doc/examples)
file(GLOB found RELATIVE ${installed} ${installed}/*/CMakeLists.txt)
list(TRANSFORM found REPLACE "/CMakeLists.txt$" "")
string(REPLACE "," ";" expected "${EXAMPLES}")
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
    message(FATAL_ERROR "installed examples: ${found}; expected: ${expected}")
endif()

foreach(example IN LISTS found)
    set(source ${WORK_DIR}/src/${example})
    file(COPY ${installed}/${example}/ DESTINATION ${source})
    set(configure_args -S ${source} -B ${WORK_DIR}/build/${example} -G ${GENERATOR}
        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX_COMPILER})
    if(CONFIG)
        list(APPEND configure_args -DCMAKE_BUILD_TYPE=${CONFIG})
    endif()
    run("configuring the installed ${example}" ${CMAKE_COMMAND} ${configure_args})
    run("building the installed ${example}"
        ${CMAKE_COMMAND} --build ${WORK_DIR}/build/${example} --parallel 2 ${config_args})
endforeach()

# The raster-only example runs anywhere: its libraries are the prefix's.
file(GLOB_RECURSE raster_library ${prefix}/libximage3_raster.so.*.*.* ${prefix}/libximage3_raster.a)
list(GET raster_library 0 raster_library)
get_filename_component(libdir ${raster_library} DIRECTORY)
find_program(raster_turn NAMES raster-turn PATHS ${WORK_DIR}/build/raster-turn
             ${WORK_DIR}/build/raster-turn/${CONFIG} NO_DEFAULT_PATH REQUIRED)
run("the installed raster-turn" ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${libdir}" ${raster_turn}
    90 ${WORK_DIR}/turned.pgm)

if(PKG_CONFIG)
    run("building first-window with pkg-config" sh -c
        [[PKG_CONFIG_PATH="$1/pkgconfig" "$0" -std=c++20 -o "$2/first-window-pc" "$3" \
            $(PKG_CONFIG_PATH="$1/pkgconfig" "$4" --cflags --libs ximage3)]]
        ${CXX_COMPILER} ${libdir} ${WORK_DIR} ${installed}/first-window/FirstWindow.cpp ${PKG_CONFIG})
endif()
message(STATUS "every installed example built against ${prefix}")

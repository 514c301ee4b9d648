# pkg-config modules for builds without CMake, installed to <libdir>/pkgconfig:
#
#   ximage3          the control, the class library, the Qt widget set and main()
#                    (platform_main, which calls the program's WinMain); requires ximage3-raster
#   ximage3-raster   the raster routines alone
#   ximage3-qt       the control, the class library and the Qt widget set for a Qt program with
#                    its own main() and QApplication (platform/qt/QtHost.h): no platform_main;
#                    requires Qt6Widgets and ximage3-raster
#
#   c++ -std=c++20 app.cpp $(pkg-config --cflags --libs ximage3)
#
# The files name the prefix they are installed into, as written out (prefix=/usr for the
# package): pkg-config leaves out -L of its own library folders (/usr/lib/<multiarch>) only for a
# path written as it knows it. A tree unpacked or staged elsewhere is read with
# PKG_CONFIG_SYSROOT_DIR; a moved prefix with --define-variable=prefix=<where>.
# Shared, a program links libximage3.so and libximage3_raster.so and nothing of what they use, and
# the modules say nothing of a static link (--static gives the same: no static libraries of
# ours are installed but main()'s, which both name); static, every library of ours in link order
# and the pkg-config modules they need.

set(XIMAGE3_PC_REQUIRES "ximage3-raster = ${PROJECT_VERSION}")
if(BUILD_SHARED_LIBS)
    # main() first: it names RunWinMain, which the shared library defines.
    set(XIMAGE3_PC_LIBS "-lximage3_platform_main -lximage3")
    set(XIMAGE3_PC_RASTER_STATIC_LIBS "")
else()
    # Each library before those it uses: the order of a depth-first walk from main(), reversed.
    function(_ximage3_link_order lib)
        get_property(done GLOBAL PROPERTY _XIMAGE3_PC_VISITED)
        if(lib IN_LIST done)
            return()
        endif()
        set_property(GLOBAL APPEND PROPERTY _XIMAGE3_PC_VISITED ${lib})
        get_property(units GLOBAL PROPERTY XIMAGE3_UNITS)
        get_target_property(type ${lib} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(deps ${lib} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(deps ${lib} LINK_LIBRARIES)
        endif()
        foreach(dep IN LISTS deps)
            if(dep IN_LIST units)
                _ximage3_link_order(${dep})
            endif()
        endforeach()
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            set_property(GLOBAL APPEND PROPERTY _XIMAGE3_PC_ORDER ${lib})
        endif()
    endfunction()
    _ximage3_link_order(platform_main)
    _ximage3_link_order(ximage3)
    get_property(order GLOBAL PROPERTY _XIMAGE3_PC_ORDER)
    list(REMOVE_ITEM order raster)
    list(REVERSE order)
    set(XIMAGE3_PC_LIBS "")
    foreach(lib IN LISTS order)
        get_target_property(name ${lib} OUTPUT_NAME)
        string(APPEND XIMAGE3_PC_LIBS " -l${name}")
    endforeach()
    string(STRIP "${XIMAGE3_PC_LIBS}" XIMAGE3_PC_LIBS)
    get_property(modules GLOBAL PROPERTY XIMAGE3_PKGCONFIG_MODULES)
    list(REMOVE_DUPLICATES modules)
    foreach(module IN LISTS modules)
        string(APPEND XIMAGE3_PC_REQUIRES ", ${module}")
    endforeach()
    set(XIMAGE3_PC_RASTER_STATIC_LIBS " -pthread")
endif()

# The Qt program's module: everything of ximage3 but main(), and Qt Widgets for QtHost.h.
string(REPLACE "-lximage3_platform_main" "" XIMAGE3_PC_QT_LIBS "${XIMAGE3_PC_LIBS}")
string(STRIP "${XIMAGE3_PC_QT_LIBS}" XIMAGE3_PC_QT_LIBS)
string(REGEX REPLACE " +" " " XIMAGE3_PC_QT_LIBS "${XIMAGE3_PC_QT_LIBS}")
set(XIMAGE3_PC_QT_REQUIRES "${XIMAGE3_PC_REQUIRES}")
if(NOT XIMAGE3_PC_QT_REQUIRES MATCHES "Qt6Widgets")
    string(APPEND XIMAGE3_PC_QT_REQUIRES ", Qt6Widgets")
endif()

# Built with the sanitizers, the libraries need their run-time libraries in every program, and
# their users are built the same way (cmake/XImage3Library.cmake).
set(XIMAGE3_PC_SANITIZE_CFLAGS "")
set(XIMAGE3_PC_SANITIZE_LIBS "")
if(XIMAGE3_SANITIZE)
    set(XIMAGE3_PC_SANITIZE_CFLAGS
        " -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined")
    set(XIMAGE3_PC_SANITIZE_LIBS " -fsanitize=address,undefined")
endif()

# Everything but the prefix now; the prefix when cmake --install (or cpack) knows it, each
# install writing its own copy (two may run from one build at once).
set(XIMAGE3_PC_PREFIX "@XIMAGE3_PC_PREFIX@")
foreach(module ximage3 ximage3-raster ximage3-qt)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/pkgconfig/${module}.pc.in
                   ${PROJECT_BINARY_DIR}/pkgconfig/${module}.pc.in @ONLY)
endforeach()
install(CODE "set(_ximage3_pc_dir \"${PROJECT_BINARY_DIR}/pkgconfig\")
set(_ximage3_pc_destination \"${CMAKE_INSTALL_LIBDIR}/pkgconfig\")" COMPONENT development)
install(CODE [[
string(REGEX REPLACE "(.)/+$" "\\1" XIMAGE3_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
string(MD5 _ximage3_install "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
foreach(_ximage3_module ximage3 ximage3-raster ximage3-qt)
    set(_ximage3_pc "${_ximage3_pc_dir}/${_ximage3_install}/${_ximage3_module}.pc")
    configure_file("${_ximage3_pc_dir}/${_ximage3_module}.pc.in" "${_ximage3_pc}" @ONLY)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${_ximage3_pc_destination}" TYPE FILE
         FILES "${_ximage3_pc}")
endforeach()
]] COMPONENT development)

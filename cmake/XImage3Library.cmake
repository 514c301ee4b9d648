# ximage3_library(<target> [HEADERS <public header>...] [SHARED_IN <name>] [ALWAYS_STATIC]): what
# every library of ours declares beside its sources. Its public headers, named from the source
# tree's root (as they are included), are the ones cmake --install puts under include/XImage3
# (cmake/Install.cmake) and the reference manual describes (docs/); the rest of its headers stay
# private.
#
# Every library of ours is built as a static library of position-independent code with hidden
# visibility: the tests link these, and reach private code through them. What is installed
# depends on BUILD_SHARED_LIBS:
#
#   ON (the default)  the libraries are gathered into shared libraries, one per SHARED_IN name:
#                     libximage3.so.0.3 (`ximage3`, the default: the control, the class library
#                     and the Qt widget set) and libximage3_raster.so.0.3 (`raster`). They export
#                     what the public headers mark XIMAGE3_API (RASTER_API) and nothing else,
#                     every symbol with the version XIMAGE3_0.3 (cmake/ximage3.map.in). A
#                     library marked ALWAYS_STATIC (platform_main: the program's main()) stays
#                     static.
#   OFF               each library is installed as it is built, libximage3_<target>.a (generic
#                     names such as libplatform.a would clash in a shared lib/ folder), the
#                     control's own libximage3.a.
#
# Either way the targets a program links are named as the installed package names them:
# XImage3::ximage3, XImage3::raster, XImage3::platform, XImage3::platform_main (and, static, one
# XImage3::<target> a library). A new library needs nothing but this call; one with its own
# external dependencies links them to its target, and the shared library it is gathered into
# links them too (ximage3_shared_libraries); a pkg-config module it needs is named with
# PKGCONFIG <module>... (for the static ximage3.pc, which must list it).
#
# Debian keeps libraries in lib/<multiarch>: the package's go there, and a prefix's the same way.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CMAKE_INSTALL_LIBDIR)
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE}
        CACHE PATH "Object code libraries (lib/<multiarch>)")
endif()
include(GNUInstallDirs)

option(BUILD_SHARED_LIBS "Install shared libraries (OFF: static ones)" ON)
# The SONAME's version: while the version is 0.x a new minor version may change the interface
# (as the CMake package's version file says), so it is major.minor (libximage3.so.0.3); from 1.0
# on the major alone. Everything that names the shared libraries (the runtime package's name,
# its tests) takes it from here.
if(PROJECT_VERSION_MAJOR EQUAL 0)
    set(XIMAGE3_SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
else()
    set(XIMAGE3_SOVERSION ${PROJECT_VERSION_MAJOR})
endif()
# The version of the exported symbols, XIMAGE3_<SONAME version>: one node for both libraries.
set(XIMAGE3_SYMBOL_VERSION XIMAGE3_${XIMAGE3_SOVERSION})
set(XIMAGE3_VERSION_SCRIPT ${PROJECT_BINARY_DIR}/ximage3.map)
configure_file(${CMAKE_CURRENT_LIST_DIR}/ximage3.map.in ${XIMAGE3_VERSION_SCRIPT} @ONLY)
# The shared libraries are made at the top, after the folders that found their dependencies:
# imported targets must be seen there (pkg_check_modules(... IMPORTED_TARGET GLOBAL ...)).
set(CMAKE_FIND_PACKAGE_TARGETS_GLOBAL ON)

# Only what is marked for export leaves a shared library; the same objects go into the static
# libraries.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# The sanitizer options an installed library asks of the programs that link it: built with the
# sanitizers, the libraries need their run-time libraries in every program (such a package is for
# testing, not for shipping).
function(_ximage3_sanitizer_interface target)
    if(XIMAGE3_SANITIZE)
        target_compile_options(${target} INTERFACE
            "$<INSTALL_INTERFACE:-fsanitize=address,undefined>"
            "$<INSTALL_INTERFACE:-fno-omit-frame-pointer>"
            "$<INSTALL_INTERFACE:-fno-sanitize-recover=undefined>")
        target_link_options(${target} INTERFACE "$<INSTALL_INTERFACE:-fsanitize=address,undefined>")
    endif()
endfunction()

# The headers' folder, and the language they are written in: a program that links a library of
# ours is compiled as C++20 at least, whatever its own CMAKE_CXX_STANDARD says.
function(_ximage3_include_interface target)
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/XImage3>)
    target_compile_features(${target} PUBLIC cxx_std_20)
endfunction()

function(ximage3_library target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "ALWAYS_STATIC" "SHARED_IN" "HEADERS;PKGCONFIG")
    if(NOT arg_SHARED_IN)
        set(arg_SHARED_IN ximage3)
    endif()
    set_property(GLOBAL APPEND PROPERTY XIMAGE3_PKGCONFIG_MODULES ${arg_PKGCONFIG})
    set_property(TARGET ${target} PROPERTY XIMAGE3_SHARED_IN ${arg_SHARED_IN})
    set_property(GLOBAL APPEND PROPERTY XIMAGE3_UNITS ${target})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        # A library made of others (XImage3::platform): nothing of its own to build. Shared, its
        # installed twin links the shared library instead (ximage3_shared_libraries).
        if(NOT BUILD_SHARED_LIBS)
            set_property(GLOBAL APPEND PROPERTY XIMAGE3_LIBRARIES ${target})
        endif()
        return()
    endif()
    _ximage3_include_interface(${target})
    set_property(TARGET ${target} PROPERTY XIMAGE3_PUBLIC_HEADERS ${arg_HEADERS})
    set_property(GLOBAL APPEND PROPERTY XIMAGE3_PUBLIC_HEADERS ${arg_HEADERS})
    if(target STREQUAL "ximage3")
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ximage3)
    else()
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ximage3_${target})
    endif()
    _ximage3_sanitizer_interface(${target})
    if(arg_ALWAYS_STATIC OR NOT BUILD_SHARED_LIBS)
        set_property(GLOBAL APPEND PROPERTY XIMAGE3_LIBRARIES ${target})
    else()
        set_property(GLOBAL APPEND PROPERTY XIMAGE3_SHARED_UNITS ${target})
    endif()
endfunction()

# The shared libraries, from the libraries declared so far (call it once, after them), and the
# XImage3::<name> targets of the build tree: what the installed package's targets are, so that our
# own programs link as a user's do.
function(ximage3_shared_libraries)
    get_property(units GLOBAL PROPERTY XIMAGE3_UNITS)
    get_property(gathered GLOBAL PROPERTY XIMAGE3_SHARED_UNITS)
    set(names "")
    foreach(unit IN LISTS gathered)
        get_target_property(name ${unit} XIMAGE3_SHARED_IN)
        list(APPEND names ${name})
    endforeach()
    list(REMOVE_DUPLICATES names)
    foreach(name IN LISTS names)
        set(shared ${name}_shared)
        add_library(${shared} SHARED)
        if(name STREQUAL "ximage3")
            set(output ximage3)
        else()
            set(output ximage3_${name})
        endif()
        set_target_properties(${shared} PROPERTIES
            OUTPUT_NAME ${output}
            EXPORT_NAME ${name}
            VERSION ${PROJECT_VERSION}
            SOVERSION ${XIMAGE3_SOVERSION}
            LINK_DEPENDS ${XIMAGE3_VERSION_SCRIPT})
        target_link_options(${shared} PRIVATE "LINKER:--version-script=${XIMAGE3_VERSION_SCRIPT}")
        _ximage3_include_interface(${shared})
        _ximage3_sanitizer_interface(${shared})
        set(headers "")
        foreach(unit IN LISTS gathered)
            get_target_property(unit_name ${unit} XIMAGE3_SHARED_IN)
            if(NOT unit_name STREQUAL name)
                continue()
            endif()
            target_sources(${shared} PRIVATE $<TARGET_OBJECTS:${unit}>)
            get_target_property(unit_headers ${unit} XIMAGE3_PUBLIC_HEADERS)
            if(unit_headers)
                list(APPEND headers ${unit_headers})
            endif()
            # A unit's dependencies: ours are in this library or in another shared one; the
            # rest (Qt, threads, the picture formats' libraries) are linked here.
            get_target_property(deps ${unit} LINK_LIBRARIES)
            foreach(dep IN LISTS deps)
                if(dep IN_LIST units)
                    get_target_property(dep_name ${dep} XIMAGE3_SHARED_IN)
                    get_target_property(dep_type ${dep} TYPE)
                    if(NOT dep_name STREQUAL name AND NOT dep_type STREQUAL "INTERFACE_LIBRARY")
                        target_link_libraries(${shared} PUBLIC ${dep_name}_shared)
                    endif()
                elseif(dep MATCHES "::" AND NOT TARGET ${dep})
                    message(FATAL_ERROR "${unit} links ${dep}, which is not seen at the top: "
                                        "find it with GLOBAL imported targets")
                elseif(dep)
                    target_link_libraries(${shared} PRIVATE ${dep})
                endif()
            endforeach()
        endforeach()
        set_property(TARGET ${shared} PROPERTY XIMAGE3_PUBLIC_HEADERS ${headers})
        set_property(GLOBAL APPEND PROPERTY XIMAGE3_LIBRARIES ${shared})
    endforeach()
    # The libraries made of others link the shared library their units are in.
    foreach(unit IN LISTS units)
        get_target_property(type ${unit} TYPE)
        if(BUILD_SHARED_LIBS AND type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(name ${unit} XIMAGE3_SHARED_IN)
            add_library(${unit}_shared INTERFACE)
            set_target_properties(${unit}_shared PROPERTIES EXPORT_NAME ${unit})
            target_link_libraries(${unit}_shared INTERFACE ${name}_shared)
            set_property(GLOBAL APPEND PROPERTY XIMAGE3_LIBRARIES ${unit}_shared)
        endif()
    endforeach()
    get_property(installed GLOBAL PROPERTY XIMAGE3_LIBRARIES)
    foreach(lib IN LISTS installed)
        get_target_property(export_name ${lib} EXPORT_NAME)
        if(NOT export_name)
            set(export_name ${lib})
        endif()
        add_library(XImage3::${export_name} ALIAS ${lib})
    endforeach()
endfunction()

# ximage3_qt_library(): XImage3::ximage3_qt, for a Qt program that runs the class library under
# its own QApplication and puts the control into its own widgets (platform/qt/QtHost.h, the one
# public header that includes Qt): the control, the class library and the Qt widget set, with Qt
# Widgets itself for that header. Call it after ximage3_shared_libraries: shared, it links the
# shared library.
function(ximage3_qt_library)
    add_library(ximage3_qt INTERFACE)
    if(BUILD_SHARED_LIBS)
        target_link_libraries(ximage3_qt INTERFACE ximage3_shared Qt6::Widgets)
    else()
        target_link_libraries(ximage3_qt INTERFACE ximage3 platform_qt Qt6::Widgets)
    endif()
    set_property(GLOBAL APPEND PROPERTY XIMAGE3_LIBRARIES ximage3_qt)
    add_library(XImage3::ximage3_qt ALIAS ximage3_qt)
endfunction()

# Debian packages of everything `cmake --install` puts into a prefix, made by CPack, one a
# component (cmake/Install.cmake):
#
#   libximage3-0.2   runtime       libximage3.so.0.2 and libximage3_raster.so.0.2 (named after
#                                  the SONAME: cmake/XImage3Library.cmake)
#   libximage3-dev   development   headers, the .so links, main() and static libraries, the CMake
#                                  package, the pkg-config modules, add_form_resource, the
#                                  reference manual (when built: the target docs)
#   ximage3          programs      the rotation demo and the showcase, their files, menu entries,
#                                  icons, metainfo and manual pages
#
#   cmake --build build --target docs && (cd build && cpack -G DEB)   # three .deb files
#   apt-get install ./build/ximage3_*.deb ./build/libximage3-0.2_*.deb
#
# Installed under /usr. The run-time dependencies (the Qt 6 libraries and what they need) are
# read off the binaries by dpkg-shlibdeps (from dpkg-dev); ours on each other are written here.
if(NOT TARGET rotation-demo)
    return()
endif()

set(XIMAGE3_RUNTIME_PACKAGE libximage3-${XIMAGE3_SOVERSION})
set(_ximage3_packages ${XIMAGE3_RUNTIME_PACKAGE} libximage3-dev ximage3)
set(_ximage3_components runtime development programs)

# What Debian asks of every package: a copyright file and a compressed changelog in its own doc
# folder, and manual pages. gzip -n: no name or time stamp in the header, so that the same
# sources give the same files.
set(_ximage3_debian_dir ${PROJECT_BINARY_DIR}/debian)
file(MAKE_DIRECTORY ${_ximage3_debian_dir})
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog ${_ximage3_debian_dir}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/demo/rotation-demo.1 ${_ximage3_debian_dir}/rotation-demo.1
               COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/examples/showcase/showcase.1
               ${_ximage3_debian_dir}/showcase.1 COPYONLY)
foreach(file changelog rotation-demo.1 showcase.1)
    execute_process(COMMAND gzip -9nf ${_ximage3_debian_dir}/${file} RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip could not compress ${file}")
    endif()
endforeach()
foreach(package component IN ZIP_LISTS _ximage3_packages _ximage3_components)
    install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${_ximage3_debian_dir}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
    # What lintian reports that does not apply to a package, and why (a file a component: the
    # runtime package's name changes with the SONAME).
    if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/debian/${component}.lintian-overrides)
        install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/${component}.lintian-overrides
                DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${package}
                COMPONENT ${component})
    endif()
endforeach()
install(FILES ${_ximage3_debian_dir}/rotation-demo.1.gz ${_ximage3_debian_dir}/showcase.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ximage3)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The XImage3 developers")
set(CPACK_PACKAGE_CONTACT "The XImage3 developers <ximage3-developers@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are found in the build tree (they are in no installed package yet); the
# programs' dependency on them is written below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})
# Installed into the staging folder through DESTDIR, so that the prefix the menu entries'
# Exec= and Path= name is the package's own.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
# Static, nothing is left for the library package: the programs hold the code themselves.
if(BUILD_SHARED_LIBS)
    set(CPACK_COMPONENTS_ALL ${_ximage3_components})
else()
    set(CPACK_COMPONENTS_ALL development programs)
endif()
set(_ximage3_exact "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${XIMAGE3_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# A shlibs file, so that programs built on the libraries depend on this package, and the
# ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/triggers)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION [=[TXImage3 image control, its class library and raster routines
The image control TXImage3, a set of 8-bit off-screen bitmaps with row tables,
palette files and angled fonts, over a small class library in the shape of a
Windows component library (forms, controls, bitmaps, canvases, picture formats)
drawn with Qt 6 Widgets; and the raster routines that rotate, clear and fill
8-bit pixel memory through row tables, in a library of their own.
.
This package holds the shared libraries.]=])

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libximage3-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION [=[TXImage3 image control and its class library - development files
The image control TXImage3, a set of 8-bit off-screen bitmaps with row tables,
palette files and angled fonts, over a small class library in the shape of a
Windows component library, drawn with Qt 6 Widgets; and the raster routines.
.
This package holds the headers, the CMake package (find_package(XImage3)),
the pkg-config modules ximage3 and ximage3-raster, the program entry library
and the reference manual in HTML.]=])
if(BUILD_SHARED_LIBS)
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${XIMAGE3_RUNTIME_PACKAGE} ${_ximage3_exact}")
else()
    # Static, a program links what the libraries link: Qt 6 Widgets and the libraries the units
    # name in the global property XIMAGE3_DEV_DEPENDS (Debian's -dev packages).
    set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev")
    get_property(_ximage3_dev_depends GLOBAL PROPERTY XIMAGE3_DEV_DEPENDS)
    foreach(dep IN LISTS _ximage3_dev_depends)
        string(APPEND CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS ", ${dep}")
    endforeach()
endif()

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ximage3)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_PROGRAMS_DESCRIPTION [=[bitmap rotation demo and a showcase of the TXImage3 image control
A desktop program that turns a 256-colour picture a full turn in 25 frames,
each computed afresh by nearest-neighbour mapping over raw pixel rows and shown
for one refresh of the display. Beside it a showcase of palette files and text
drawn at an angle.]=])
if(BUILD_SHARED_LIBS)
    set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "${XIMAGE3_RUNTIME_PACKAGE} ${_ximage3_exact}")
endif()
include(CPack)

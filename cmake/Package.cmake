# A Debian package of everything `cmake --install` puts into a prefix, made by CPack:
#
#   cd build && cpack -G DEB          # ximage3_<version>_<arch>.deb in build/
#   apt-get install ./ximage3_*.deb
#
# Installed under /usr. Its dependencies (the Qt 6 run-time libraries and what they need) are
# read off the programs by dpkg-shlibdeps (from dpkg-dev).
if(NOT TARGET rotation-demo)
    return()
endif()

# What Debian asks of every package: a copyright file, a compressed changelog and manual
# pages. gzip -n: no name or time stamp in the header, so that the same sources give the
# same files.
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
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${_ximage3_debian_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ximage3)
install(FILES ${_ximage3_debian_dir}/rotation-demo.1.gz ${_ximage3_debian_dir}/showcase.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ximage3)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The XImage3 developers")
set(CPACK_PACKAGE_CONTACT "The XImage3 developers <ximage3-developers@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bitmap rotation demo and the TXImage3 image control")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[A desktop program that turns a 256-colour picture a full turn in 25 frames,
each computed afresh by nearest-neighbour mapping over raw pixel rows and shown
for one refresh of the display. Beside it a showcase of palette files and text
drawn at an angle, and the TXImage3 image control with its class library and
raster routines, as static libraries, headers and a CMake package.]=])
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The static libraries' users link the picture formats' libraries, found through pkg-config by
# XImage3Config.cmake: their development packages.
list(APPEND _ximage3_debian_depends pkg-config libspng-dev libgif-dev libjpeg62-turbo-dev
     libexif-dev libwebp-dev)
list(JOIN _ximage3_debian_depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# Installed into the staging folder through DESTDIR, so that the prefix the menu entries'
# Exec= and Path= name is the package's own.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

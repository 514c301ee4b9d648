# Installation: the control, the class library and the raster routines as a CMake package
# (find_package(XImage3 CONFIG) with targets XImage3::ximage3 and friends) and pkg-config
# modules, the reference manual, the demo and the showcase with the picture and palette files
# they read.
#
#   <prefix>/include/XImage3/{ximage3,raster,platform}/...   public headers (plain C++)
#   <prefix>/<libdir>/libximage3*.so.0.3, libximage3_platform_main.a
#                                                  the shared libraries and main() (static:
#                                                  libximage3*.a; cmake/XImage3Library.cmake)
#   <prefix>/<libdir>/cmake/XImage3/               package configuration, add_form_resource
#   <prefix>/<libdir>/pkgconfig/                   ximage3.pc, ximage3-raster.pc
#   <prefix>/bin/rotation-demo, <prefix>/bin/showcase         the programs
#   <prefix>/share/ximage3/                        plim256b.bmp and the *.pal files
#   <prefix>/share/man/man1/                       rotation-demo.1, showcase.1
#   <prefix>/share/doc/ximage3/html/               the reference manual (docs/)
#
# Each file belongs to a component: `runtime` the shared libraries, `development` what a program
# is built with, `documentation` the manual, `programs` the rest (debian/ sorts them into
# packages).
# The package needs the Qt widget set: it is installed with it (XIMAGE3_BUILD_GUI).
include(CMakePackageConfigHelpers)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME programs)

set(XIMAGE3_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/XImage3)
set(XIMAGE3_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/ximage3)

# Every library declared with ximage3_library, with its public headers (cmake/XImage3Library.cmake).
get_property(_ximage3_libraries GLOBAL PROPERTY XIMAGE3_LIBRARIES)
install(TARGETS ${_ximage3_libraries}
    EXPORT XImage3Targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime
            NAMELINK_COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
foreach(lib IN LISTS _ximage3_libraries)
    get_property(headers TARGET ${lib} PROPERTY XIMAGE3_PUBLIC_HEADERS)
    foreach(header IN LISTS headers)
        get_filename_component(dir ${header} DIRECTORY)
        install(FILES ${PROJECT_SOURCE_DIR}/${header}
                DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/XImage3/${dir} COMPONENT development)
    endforeach()
endforeach()

# The package: targets XImage3::<library>, Qt found for the static libraries' link lines,
# and add_form_resource for form classes of the user's program.
install(EXPORT XImage3Targets
        NAMESPACE XImage3::
        FILE XImage3Targets.cmake
        DESTINATION ${XIMAGE3_INSTALL_CMAKEDIR}
        COMPONENT development)
configure_package_config_file(
    ${PROJECT_SOURCE_DIR}/cmake/XImage3Config.cmake.in
    ${PROJECT_BINARY_DIR}/cmake/XImage3Config.cmake
    INSTALL_DESTINATION ${XIMAGE3_INSTALL_CMAKEDIR})
# 0.x: a new minor version may change the interface.
write_basic_package_version_file(
    ${PROJECT_BINARY_DIR}/cmake/XImage3ConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMinorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/cmake/XImage3Config.cmake
    ${PROJECT_BINARY_DIR}/cmake/XImage3ConfigVersion.cmake
    ${PROJECT_SOURCE_DIR}/platform/streaming/FormResource.cmake
    ${PROJECT_SOURCE_DIR}/platform/streaming/EmbedFormResource.cmake
    DESTINATION ${XIMAGE3_INSTALL_CMAKEDIR}
    COMPONENT development)
include(${CMAKE_CURRENT_LIST_DIR}/PkgConfig.cmake)

# The programs and the files they read from the folder they run in:
#   cd <prefix>/share/ximage3 && <prefix>/bin/rotation-demo
install(TARGETS rotation-demo showcase RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
set(_ximage3_assets plim256b.bmp color1.pal day.pal greys.pal warm.pal rainbow.pal)
list(TRANSFORM _ximage3_assets PREPEND ${XIMAGE3_ASSET_DIR}/)
install(FILES ${_ximage3_assets} DESTINATION ${XIMAGE3_INSTALL_DATADIR})
install(FILES ${PROJECT_SOURCE_DIR}/demo/rotation-demo.1 ${PROJECT_SOURCE_DIR}/examples/showcase/showcase.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Installation: the control, the class library and the raster routines as a CMake package
# (find_package(XImage3 CONFIG) with targets XImage3::ximage3 and friends), the demo and the
# showcase with the picture and palette files they read.
#
#   <prefix>/include/XImage3/{ximage3,raster,platform}/...   public headers (plain C++)
#   <prefix>/lib/libximage3*.a                                the static libraries
#   <prefix>/lib/cmake/XImage3/                               package configuration, add_form_resource
#   <prefix>/bin/rotation-demo, <prefix>/bin/showcase         the programs
#   <prefix>/share/ximage3/                                   plim256b.bmp and the *.pal files
#
# Packaging needs the whole library: without the Qt half there is nothing to install.
if(NOT XIMAGE3_BUILD_GUI OR NOT TARGET ximage3)
    return()
endif()

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(XIMAGE3_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/XImage3)
set(XIMAGE3_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/XImage3)
set(XIMAGE3_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/ximage3)

set(_ximage3_libraries raster bmpfile formtext platform platform_main ximage3)

foreach(lib IN LISTS _ximage3_libraries)
    # The libraries name the source tree as their include folder; that holds only while
    # building. Installed, the headers are found under include/XImage3 (INCLUDES below).
    get_target_property(dirs ${lib} INTERFACE_INCLUDE_DIRECTORIES)
    if(dirs)
        set(wrapped "")
        foreach(dir IN LISTS dirs)
            if(dir MATCHES "^\\$<")
                list(APPEND wrapped "${dir}")
            else()
                list(APPEND wrapped "$<BUILD_INTERFACE:${dir}>")
            endif()
        endforeach()
        set_property(TARGET ${lib} PROPERTY INTERFACE_INCLUDE_DIRECTORIES "${wrapped}")
    endif()
    # Generic names such as libplatform.a would clash in a shared lib/ folder.
    if(NOT lib STREQUAL "ximage3")
        set_property(TARGET ${lib} PROPERTY OUTPUT_NAME ximage3_${lib})
    endif()
    # Installed from a sanitizer build, the libraries need the sanitizers' run-time libraries
    # in every program that links them, and their users are built the same way (such a
    # package is for testing, not for shipping).
    if(XIMAGE3_SANITIZE)
        set_property(TARGET ${lib} APPEND PROPERTY INTERFACE_COMPILE_OPTIONS
                     "$<INSTALL_INTERFACE:-fsanitize=address,undefined>"
                     "$<INSTALL_INTERFACE:-fno-omit-frame-pointer>"
                     "$<INSTALL_INTERFACE:-fno-sanitize-recover=undefined>")
        set_property(TARGET ${lib} APPEND PROPERTY INTERFACE_LINK_OPTIONS
                     "$<INSTALL_INTERFACE:-fsanitize=address,undefined>")
    endif()
endforeach()

install(TARGETS ${_ximage3_libraries}
    EXPORT XImage3Targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    INCLUDES DESTINATION ${XIMAGE3_INSTALL_INCLUDEDIR})

# Public headers. Every header of platform/ is public except the class library's private
# ones (they say so at their top) and everything under platform/qt/; of platform/bmp/ only
# the reader's interface; of raster/ only raster.h (not raster/detail/).
set(_ximage3_private_headers BitmapImage.h TextRenderer.h)
file(GLOB _ximage3_platform_headers RELATIVE ${PROJECT_SOURCE_DIR}/platform
     CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/platform/*.h)
list(REMOVE_ITEM _ximage3_platform_headers ${_ximage3_private_headers})
list(TRANSFORM _ximage3_platform_headers PREPEND ${PROJECT_SOURCE_DIR}/platform/)
install(FILES ${_ximage3_platform_headers}
        DESTINATION ${XIMAGE3_INSTALL_INCLUDEDIR}/platform)
install(FILES ${PROJECT_SOURCE_DIR}/platform/bmp/BmpImage.h
        DESTINATION ${XIMAGE3_INSTALL_INCLUDEDIR}/platform/bmp)
install(FILES ${PROJECT_SOURCE_DIR}/raster/raster.h
        DESTINATION ${XIMAGE3_INSTALL_INCLUDEDIR}/raster)
install(FILES ${PROJECT_SOURCE_DIR}/ximage3/ximage3.h
        DESTINATION ${XIMAGE3_INSTALL_INCLUDEDIR}/ximage3)

# The package: targets XImage3::<library>, Qt found for the static libraries' link lines,
# and add_form_resource for form classes of the user's program.
install(EXPORT XImage3Targets
        NAMESPACE XImage3::
        FILE XImage3Targets.cmake
        DESTINATION ${XIMAGE3_INSTALL_CMAKEDIR})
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
    ${PROJECT_SOURCE_DIR}/platform/FormResource.cmake
    ${PROJECT_SOURCE_DIR}/platform/EmbedFormResource.cmake
    DESTINATION ${XIMAGE3_INSTALL_CMAKEDIR})

# The programs and the files they read from the folder they run in:
#   cd <prefix>/share/ximage3 && <prefix>/bin/rotation-demo
foreach(program rotation-demo showcase)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
endforeach()
if(TARGET demo-assets)
    set(_ximage3_assets plim256b.bmp color1.pal day.pal greys.pal warm.pal rainbow.pal)
    list(TRANSFORM _ximage3_assets PREPEND ${XIMAGE3_ASSET_DIR}/)
    install(FILES ${_ximage3_assets} DESTINATION ${XIMAGE3_INSTALL_DATADIR})
endif()

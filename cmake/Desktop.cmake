# The programs on a Linux desktop: menu entries, icons and AppStream metainfo.
#
#   <prefix>/share/applications/org.ximage3.{RotationDemo,Showcase}.desktop
#   <prefix>/share/icons/hicolor/<N>x<N>/apps/org.ximage3.{RotationDemo,Showcase}.png
#   <prefix>/share/metainfo/org.ximage3.{RotationDemo,Showcase}.metainfo.xml
#
# A program started from the menu runs in the folder of its files (Path=), where it looks
# for them. That folder is the prefix's, and `cmake --install --prefix` chooses the prefix
# only when it installs: so the entries are written then.
if(NOT TARGET rotation-demo OR NOT TARGET demo-assets)
    return()
endif()

set(_ximage3_desktop_dir ${PROJECT_BINARY_DIR}/desktop)
set(_ximage3_entries
    "${PROJECT_SOURCE_DIR}/demo/org.ximage3.RotationDemo"
    "${PROJECT_SOURCE_DIR}/examples/showcase/org.ximage3.Showcase")

foreach(entry IN LISTS _ximage3_entries)
    get_filename_component(id ${entry} NAME)
    install(CODE "
        set(XIMAGE3_DESKTOP_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
        set(XIMAGE3_DESKTOP_DATADIR \"\${CMAKE_INSTALL_PREFIX}/${XIMAGE3_INSTALL_DATADIR}\")
        configure_file(\"${entry}.desktop.in\" \"${_ximage3_desktop_dir}/${id}.desktop\" @ONLY)")
    install(FILES ${_ximage3_desktop_dir}/${id}.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${entry}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endforeach()

# Made by make-demo-assets beside the picture (tools/CMakeLists.txt).
install(DIRECTORY ${XIMAGE3_ICON_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

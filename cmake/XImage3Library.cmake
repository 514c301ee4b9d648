# ximage3_library(<target> [HEADERS <public header>...]): what every library of ours declares
# beside its sources. Its public headers, named from the source tree's root (as they are
# included), are the ones cmake --install puts under include/XImage3 (cmake/Install.cmake);
# the rest of its headers stay private. Its file is libximage3_<target>.a (generic names such as
# libplatform.a would clash in a shared lib/ folder), the control's own libximage3.a.
include(GNUInstallDirs)

function(ximage3_library target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS")
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        # A library made of others (XImage3::platform): nothing of its own to build.
        set_property(GLOBAL APPEND PROPERTY XIMAGE3_LIBRARIES ${target})
        return()
    endif()
    target_include_directories(${target} PUBLIC
        $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
        $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/XImage3>)
    set_property(TARGET ${target} PROPERTY XIMAGE3_PUBLIC_HEADERS ${arg_HEADERS})
    if(target STREQUAL "ximage3")
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ximage3)
    else()
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ximage3_${target})
    endif()
    # Installed from a sanitizer build, the libraries need the sanitizers' run-time libraries
    # in every program that links them, and their users are built the same way (such a
    # package is for testing, not for shipping).
    if(XIMAGE3_SANITIZE)
        target_compile_options(${target} INTERFACE
            "$<INSTALL_INTERFACE:-fsanitize=address,undefined>"
            "$<INSTALL_INTERFACE:-fno-omit-frame-pointer>"
            "$<INSTALL_INTERFACE:-fno-sanitize-recover=undefined>")
        target_link_options(${target} INTERFACE "$<INSTALL_INTERFACE:-fsanitize=address,undefined>")
    endif()
    set_property(GLOBAL APPEND PROPERTY XIMAGE3_LIBRARIES ${target})
endfunction()

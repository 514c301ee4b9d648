# A tarball of everything `cmake --install` puts into a prefix, made by CPack (the Debian
# packages are made from debian/ by debhelper: README.md, "As Debian packages"):
#
#   cmake --build build --target docs && (cd build && cpack)    # build/ximage3-0.3.0-Linux.tar.gz
if(NOT TARGET rotation-demo)
    return()
endif()

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME ximage3)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The XImage3 developers")
set(CPACK_PACKAGE_CONTACT "The XImage3 developers <ximage3-developers@users.noreply.github.com>")
set(CPACK_STRIP_FILES ON)
include(CPack)

# Debian packages of the install components: `cpack -G DEB` in a build folder makes
# kiv, kiv-dev and, when the window layer is built, kiv-ui and kiv-ui-dev.
# Library dependencies come from dpkg-shlibdeps; what the loader cannot see is named here.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kiv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Kiv developers")
# Each package's description is its component's: the first line is the synopsis.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Kiv developers <kiv@example.org>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Our own libraries are found in the build while the packages are made; the dependency between the
# packages is the component dependency below, with the exact version.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME kiv)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "Kiv runtime: platform, data objects, selectors and the bookkeeping model\nThe headless libraries of the Kiv framework (KivPlatform, KivDesigner, KivCore, Fisc) and kivtool, which\nconverts, inspects, reports on and checks books without a window.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME kiv-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
    "Kiv development files for headless applications\nHeaders under /usr/include/kiv and the CMake package: find_package(Kiv REQUIRED) gives\nKiv::Platform, Kiv::Designer, Kiv::Core and Kiv::Fisc.")

set(CPACK_DEBIAN_UI_PACKAGE_NAME kiv-ui)
set(CPACK_DEBIAN_UI_PACKAGE_SECTION x11)
set(CPACK_COMPONENT_UI_DEPENDS Runtime)
# The stored forms name a Japanese proportional font; the IPA Gothic fonts have its metrics, so
# the pixel layouts hold. Qt loads them by name at run time, which no library link shows.
set(CPACK_DEBIAN_UI_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_COMPONENT_UI_DESCRIPTION
    "Kiv window layer, bound controls, form designer, ledger browser and kivbooks\nKivUi and KivControls on Qt 6 Widgets, the kivdesigner form designer with its KivDesign\nplug-in, LedgerBrowser, the sample program, with its sample book, and kivbooks, which keeps\na small business's books in a window.")

set(CPACK_DEBIAN_UIDEVELOPMENT_PACKAGE_NAME kiv-ui-dev)
set(CPACK_DEBIAN_UIDEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_UIDEVELOPMENT_DEPENDS Ui Development)
# The exported window targets find Qt 6 Widgets' CMake package.
set(CPACK_DEBIAN_UIDEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev")
set(CPACK_COMPONENT_UIDEVELOPMENT_DESCRIPTION
    "Kiv development files for window applications\nHeaders of the window layer and the bound controls, and the CMake targets Kiv::Ui and\nKiv::Controls.")

include(CPack)

# Install rules, the exported CMake package and the Debian packages.
#
# Every library and program defined before this file is included is installed when its target
# exists, so a layer that is not built (the window layer without Qt) simply drops out. Headers go to
# include/kiv with their folders kept, and include/kiv is on the exported include path: an
# application writes #include "core/DataObj.h" against an installed prefix exactly as the tree does.
#
# Four install components, one Debian package each:
#   Runtime         kiv          headless libraries (the designer's interface too) and kivtool
#   Development     kiv-dev      their headers, the package configuration, the unversioned links
#   Ui              kiv-ui       window layer, bound controls, designer and its plug-in, the browser
#   UiDevelopment   kiv-ui-dev   headers and exported targets of the window layer and the controls

# The library folder is chosen at the top of the project, before any package settles it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KIV_INSTALL_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}/kiv")
set(KIV_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Kiv")
# The designer loads its plug-ins from here (relative to the prefix).
set(KIV_INSTALL_PLUGINDIR "${CMAKE_INSTALL_LIBDIR}/kiv/plugins")
set(KIV_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/kiv")

# Headers that only the libraries' own sources include, named *Internal.h: left out of the install.
# The suffix is the layering check's too (scripts/check-layers.sh reads the same file).
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/InternalHeaderSuffix.txt" KIV_INTERNAL_HEADER_SUFFIX LIMIT_COUNT 1)
string(REPLACE "." "\\." KIV_INTERNAL_HEADER_REGEX "${KIV_INTERNAL_HEADER_SUFFIX}$")

# Installed programs and libraries find the libraries through paths relative to themselves, so a
# prefix can be moved, or a package unpacked anywhere, and still run.
file(RELATIVE_PATH _kiv_bin_to_lib "/${CMAKE_INSTALL_BINDIR}" "/${CMAKE_INSTALL_LIBDIR}")
file(RELATIVE_PATH _kiv_plugin_to_lib "/${KIV_INSTALL_PLUGINDIR}" "/${CMAKE_INSTALL_LIBDIR}")

# Library target, exported name (Kiv::<name>) and the pair of components it belongs to.
set(_kiv_headless_libraries KivPlatform Platform KivDesigner Designer KivCore Core Fisc Fisc)
set(_kiv_ui_libraries KivUi Ui KivControls Controls)

# Installs one library with its public headers: the headers of every folder that holds its sources.
function(kiv_install_library target export_name export_set runtime_component dev_component)
  get_target_property(type ${target} TYPE)
  # The public headers are C++20; an application gets the standard with the target.
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES
    EXPORT_NAME ${export_name}
    INSTALL_RPATH "$ORIGIN")
  # No binary compatibility is promised between releases, so the soname carries the whole version.
  if(type STREQUAL "SHARED_LIBRARY")
    set_target_properties(${target} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION})
  endif()
  install(TARGETS ${target} EXPORT ${export_set}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${runtime_component}
            NAMELINK_COMPONENT ${dev_component}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${dev_component}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${runtime_component}
    INCLUDES DESTINATION ${KIV_INSTALL_INCLUDEDIR})

  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  # A library built from an object library (see kiv_library) has the sources of that one too.
  foreach(source IN LISTS sources)
    if(source MATCHES "^\\$<TARGET_OBJECTS:(.+)>$")
      get_target_property(objects ${CMAKE_MATCH_1} SOURCES)
      list(APPEND sources ${objects})
    endif()
  endforeach()
  list(FILTER sources EXCLUDE REGEX "^\\$<")
  set(dirs)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${source_dir}")
    cmake_path(GET source PARENT_PATH dir)
    list(APPEND dirs "${dir}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(dir IN LISTS dirs)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
    if(rel MATCHES "^\\.\\." OR rel STREQUAL "")
      continue()
    endif()
    file(GLOB headers CONFIGURE_DEPENDS "${dir}/*.h" "${dir}/*.inl")
    list(FILTER headers EXCLUDE REGEX "${KIV_INTERNAL_HEADER_REGEX}")
    if(headers)
      install(FILES ${headers} DESTINATION "${KIV_INSTALL_INCLUDEDIR}/${rel}" COMPONENT ${dev_component})
    endif()
  endforeach()
endfunction()

function(kiv_install_program target component)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${_kiv_bin_to_lib}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${component})
endfunction()

set(KIV_INSTALLED_COMPONENTS)
foreach(set_name headless ui)
  set(pairs ${_kiv_${set_name}_libraries})
  if(set_name STREQUAL "headless")
    set(export_set KivTargets)
    set(runtime Runtime)
    set(dev Development)
  else()
    set(export_set KivUiTargets)
    set(runtime Ui)
    set(dev UiDevelopment)
  endif()
  set(any OFF)
  while(pairs)
    list(POP_FRONT pairs target export_name)
    if(TARGET ${target})
      kiv_install_library(${target} ${export_name} ${export_set} ${runtime} ${dev})
      list(APPEND KIV_INSTALLED_COMPONENTS ${export_name})
      set(any ON)
    endif()
  endwhile()
  if(any)
    install(EXPORT ${export_set} NAMESPACE Kiv:: DESTINATION ${KIV_INSTALL_CMAKEDIR} COMPONENT ${dev})
  endif()
endforeach()

if(TARGET kivtool)
  kiv_install_program(kivtool Runtime)
endif()
foreach(program LedgerBrowser kivdesigner kivbooks)
  if(TARGET ${program})
    kiv_install_program(${program} Ui)
  endif()
endforeach()
if(TARGET KivDesign)
  set_target_properties(KivDesign PROPERTIES INSTALL_RPATH "$ORIGIN/${_kiv_plugin_to_lib}")
  install(TARGETS KivDesign LIBRARY DESTINATION ${KIV_INSTALL_PLUGINDIR} COMPONENT Ui)
endif()
# The browser reads its book from share/kiv beside its program's folder.
if(TARGET LedgerBrowser)
  install(FILES ${PROJECT_SOURCE_DIR}/sample/SampleBook.kiv DESTINATION ${KIV_INSTALL_DATADIR} COMPONENT Ui)
  # Its stored forms, for the designer: the data module names the book where this install puts it
  # (the prefix is known only when installing: /usr for the Debian packages).
  install(FILES ${PROJECT_SOURCE_DIR}/sample/Unit1.txt ${PROJECT_SOURCE_DIR}/sample/Unit2.txt
          DESTINATION ${KIV_INSTALL_DATADIR} COMPONENT Ui)
  install(CODE "
    set(_dir \"\${CMAKE_INSTALL_PREFIX}/${KIV_INSTALL_DATADIR}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${_dir}/Unit3.txt\")
    execute_process(COMMAND \"${CMAKE_COMMAND}\" -DIN=${PROJECT_SOURCE_DIR}/sample/Unit3.txt
                            \"-DOUT=\$ENV{DESTDIR}\${_dir}/Unit3.txt\" \"-DBOOK=\${_dir}/SampleBook.kiv\"
                            -P ${PROJECT_SOURCE_DIR}/cmake/SampleForm.cmake COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_dir}/Unit3.txt\")" COMPONENT Ui)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/ledgerbrowser.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Ui)
endif()

# kivbooks: its desktop entry, and its stored forms for the designer.
if(TARGET kivbooks)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/kivbooks.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT Ui)
  foreach(form BooksData MainForm SlipForm ReportForm NewBookForm AccountForm LedgerForm)
    install(FILES ${PROJECT_SOURCE_DIR}/books/${form}.txt DESTINATION ${KIV_INSTALL_DATADIR}/kivbooks COMPONENT Ui)
  endforeach()
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/KivConfig.cmake.in
  ${PROJECT_BINARY_DIR}/KivConfig.cmake INSTALL_DESTINATION ${KIV_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KivConfigVersion.cmake
  COMPATIBILITY ExactVersion)
install(FILES ${PROJECT_BINARY_DIR}/KivConfig.cmake ${PROJECT_BINARY_DIR}/KivConfigVersion.cmake
        DESTINATION ${KIV_INSTALL_CMAKEDIR} COMPONENT Development)

include(${CMAKE_CURRENT_LIST_DIR}/KivPackage.cmake)

# Installs into a fresh prefix, builds examples/ against it with find_package and runs it; makes
# the Debian packages and checks their contents. Sanitizer builds leave this to the normal build, as
# an application outside the tree would not link the sanitizer runtimes.
if(KIV_TESTS AND NOT KIV_SANITIZE AND NOT KIV_FUZZ)
  add_test(NAME install.example
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/install_test.sh
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  add_test(NAME install.package
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/install/package_test.sh
                   ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(install.example install.package PROPERTIES RESOURCE_LOCK kiv_install TIMEOUT 600)
endif()

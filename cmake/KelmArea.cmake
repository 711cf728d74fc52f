# One static library per layer or feature of the application, each with its own QML module.
# Sources are picked up by folder so an area grows without editing this file: every .cpp/.h
# below the area's folder, and every .qml/.js below it as a QML type (a screen's QML sits beside
# its controller).
function(kelm_add_area name uri)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(target kelm_${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB_RECURSE qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qml ${CMAKE_CURRENT_SOURCE_DIR}/*.js)
  foreach(f IN LISTS qml_files)
    get_filename_component(base ${f} NAME)
    set_source_files_properties(${f} PROPERTIES QT_RESOURCE_ALIAS ${base})
  endforeach()
  qt_add_library(${target} STATIC ${sources})
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/app)
  # The generated QML type registration includes headers by their bare names.
  set(header_dirs "")
  foreach(f IN LISTS sources)
    if(f MATCHES "\\.h$")
      get_filename_component(dir ${f} DIRECTORY)
      list(APPEND header_dirs ${dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES header_dirs)
  target_include_directories(${target} PRIVATE ${header_dirs})
  string(REPLACE "." "/" uri_path ${uri})
  qt_add_qml_module(${target}
    URI ${uri}
    OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/qml/${uri_path}
    VERSION 1.0
    QML_FILES ${qml_files}
    RESOURCE_PREFIX /qt/qml
  )
  set_target_properties(${target}plugin PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # The class a program names to import the static plugin (Q_IMPORT_QML_PLUGIN).
  string(REPLACE "." "_" plugin_class ${uri})
  set_target_properties(${target} PROPERTIES KELM_QML_PLUGIN_CLASS ${plugin_class}Plugin)
  set_property(GLOBAL APPEND PROPERTY KELM_AREAS ${target})
  target_link_libraries(${target} PUBLIC
    Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network Qt6::Concurrent
    QCoro6::Core QCoro6::Network QCoro6::Qml ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  kelm_precompile_common_headers(${target})
endfunction()

# A feature: the screens of one thing the user does, with their controllers (app/features/<name>,
# QML module Kelm.<Name>). It may use the foundation, the UI kit and the domain libraries, never
# another feature; the composition links every feature listed here.
function(kelm_add_feature name uri)
  kelm_add_area(feature_${name} ${uri} ${ARGN})
  set_property(GLOBAL APPEND PROPERTY KELM_FEATURES kelm_feature_${name})
endfunction()

# Links the areas' libraries with their static QML plugins into `target`, and imports the
# plugins there so that the QML engine finds their modules.
function(kelm_link_qml_areas target)
  set(imports "#include <QtQml/qqmlextensionplugin.h>\n")
  foreach(area IN LISTS ARGN)
    get_target_property(plugin_class ${area} KELM_QML_PLUGIN_CLASS)
    string(APPEND imports "Q_IMPORT_QML_PLUGIN(${plugin_class})\n")
    target_link_libraries(${target} PRIVATE ${area} ${area}plugin)
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_qmlplugins.cpp)
  file(CONFIGURE OUTPUT ${file} CONTENT "${imports}")
  target_sources(${target} PRIVATE ${file})
endfunction()

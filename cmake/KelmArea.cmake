# One static library per area of the application, each with its own QML module.
# Sources are picked up by folder so an area grows without editing this file:
# every .cpp/.h below the area's folder, and every qml/*.qml as a QML type.
function(kelm_add_area name uri)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  set(target kelm_${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  file(GLOB qml_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/qml/*.qml ${CMAKE_CURRENT_SOURCE_DIR}/qml/*.js)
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
  target_link_libraries(${target} PUBLIC
    Qt6::Core Qt6::Gui Qt6::Qml Qt6::Quick Qt6::QuickControls2 Qt6::Network Qt6::Concurrent
    QCoro6::Core QCoro6::Network QCoro6::Qml ${ARG_LIBS})
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  kelm_precompile_common_headers(${target})
endfunction()

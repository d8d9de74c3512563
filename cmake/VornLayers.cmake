# vorn_layer(<name> [DEPS <layer>...] [LIBS <target>...])
# Builds src/<name>/*.cpp into the static library vorn_<name>. A layer without sources yet is an
# interface library, so the tree configures at every stage of growth.
function(vorn_layer name)
  cmake_parse_arguments(L "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  set(deps)
  foreach(d IN LISTS L_DEPS)
    if(TARGET vorn_${d})
      list(APPEND deps vorn_${d})
    else()
      list(APPEND deps ${d})
    endif()
  endforeach()
  if(srcs)
    add_library(vorn_${name} STATIC ${srcs})
    target_include_directories(vorn_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(vorn_${name} PUBLIC ${deps} ${L_LIBS})
    set_target_properties(vorn_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  else()
    add_library(vorn_${name} INTERFACE)
    target_include_directories(vorn_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
    target_link_libraries(vorn_${name} INTERFACE ${deps} ${L_LIBS})
  endif()
endfunction()

# vorn_test(<name> DIR <folder> LIBS <targets>...)
# One GoogleTest program per test folder; every test is registered with CTest.
function(vorn_test name)
  cmake_parse_arguments(T "" "DIR;TIMEOUT" "LIBS;LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${T_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  vorn_test_precompiled_headers(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VORN_BIN_DIR="${VORN_BIN_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} LABELS "${T_LABELS}")
endfunction()

# Test programs parse GoogleTest, gmock and the standard library in every file; precompiled once,
# those headers cost a file nothing. The non-Qt test programs share one precompiled header (their
# flags are the same); the GUI tests have their own with the Qt headers they all use. Only headers
# outside the tree go in, so an edit of ours never rebuilds them. VORN_TEST_PCH=OFF turns it off.
# Off by default: with the headers precompiled, g++ 12 reports a false -Warray-bounds inside the
# standard string code of one test file, which -Werror turns into a failed build.
option(VORN_TEST_PCH "Precompile the headers shared by the test programs" OFF)
set(VORN_TEST_PCH_HEADERS
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <array> <atomic> <chrono> <cstdint> <cstring> <filesystem> <fstream> <functional>
  <map> <memory> <optional> <set> <span> <sstream> <string> <string_view> <thread> <vector>)
set(VORN_GUI_TEST_PCH_HEADERS
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QLabel> <QLineEdit> <QPushButton> <QSignalSpy>
  <QTest> <QTimer> <QTreeWidget> <QWidget>)

function(vorn_test_precompiled_headers name)
  if(NOT VORN_TEST_PCH)
    return()
  endif()
  get_target_property(libs ${name} LINK_LIBRARIES)
  if("Qt6::Widgets" IN_LIST libs OR "Qt6::Test" IN_LIST libs OR "vorn_gui" IN_LIST libs)
    target_precompile_headers(${name} PRIVATE ${VORN_TEST_PCH_HEADERS} ${VORN_GUI_TEST_PCH_HEADERS})
  else()
    # The shared header is built by a target of its own, with the flags and definitions every test
    # program has and none that only one of them adds.
    if(NOT TARGET vorn_test_pch)
      set(anchor ${PROJECT_BINARY_DIR}/tests/vorn_test_pch.cpp)
      file(WRITE ${anchor} "// Builds the precompiled header the test programs share.\n")
      add_library(vorn_test_pch OBJECT ${anchor})
      target_link_libraries(vorn_test_pch PRIVATE GTest::gtest GTest::gmock)
      target_compile_definitions(vorn_test_pch PRIVATE
        VORN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VORN_BIN_DIR="${VORN_BIN_DIR}")
      target_precompile_headers(vorn_test_pch PRIVATE ${VORN_TEST_PCH_HEADERS})
    endif()
    target_precompile_headers(${name} REUSE_FROM vorn_test_pch)
  endif()
endfunction()

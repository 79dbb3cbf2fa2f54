# Small helpers so that each folder's CMakeLists stays a few lines long.

# tg_library(name SOURCES ... LIBS ...): a static library of one subsystem.
function(tg_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  _tg_cxx_pch_only(${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY TAPEGROVE_LIBRARY_TARGETS ${name})
endfunction()

# _tg_cxx_pch_only(sources...): the shared precompiled headers (see
# _tg_reuse_pch) are C++ only; C files keep none.
function(_tg_cxx_pch_only)
  foreach(source IN LISTS ARGN)
    if(source MATCHES "\\.c$")
      set_source_files_properties(${source} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# _tg_test_flags(target): how test files are compiled and linked. They are
# mostly assertion macros that take long to optimise and little time to run;
# line tables are debug information enough for their failures (the code under
# test keeps its own flags). Linked by lld where there is one: it links the
# big test programs several times faster.
function(_tg_test_flags target)
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1 -g1> $<$<CONFIG:Debug>:-g1>)
  if(TG_HAVE_LLD)
    target_link_options(${target} PRIVATE -fuse-ld=lld)
  endif()
endfunction()

# tg_tests(name SOURCES ... LIBS ... [QT]): one GoogleTest executable registered with CTest.
# QT: the tests run inside a QCoreApplication (testing/qt_test_main.cpp).
function(tg_tests name)
  if(NOT TAPEGROVE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "QT" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  _tg_test_flags(${name})
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tg_qt_test_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  _tg_cxx_pch_only(${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY TAPEGROVE_TEST_TARGETS ${name})
endfunction()

# Headers from outside the project that nearly every file includes, compiled
# once per build tree instead of once per file (precompiled headers): the C++
# library; Qt's core classes for code on Qt, its widgets for code with a
# window; GoogleTest for the tests. Our own headers change too often to be
# worth a rebuild of everything.
set(TG_PCH_PLAIN
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <functional> <limits> <map> <memory> <optional>
  <set> <string> <string_view> <utility> <vector>)
set(TG_PCH_QT ${TG_PCH_PLAIN}
  <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QJsonArray> <QJsonDocument>
  <QJsonObject> <QList> <QMap> <QObject> <QProcess> <QString> <QStringList> <QTemporaryDir> <QThreadPool>
  <QVariant>)
set(TG_PCH_WIDGETS ${TG_PCH_QT}
  <QAbstractButton> <QApplication> <QImage> <QLabel> <QLayout> <QMenu> <QPainter> <QPushButton> <QToolButton>
  <QWidget>)
set(TG_PCH_TESTING <gmock/gmock.h> <gtest/gtest.h>)

# _tg_links_qt(target out): the Qt kind a target links, through every library
# it links: "widgets", "qt" or "" (none).
function(_tg_links_qt target out)
  set(kind "")
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    if(item STREQUAL "Qt6::Widgets")
      set(kind widgets)
      break()
    elseif(item MATCHES "^Qt6::")
      set(kind qt)
      continue()
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND pending ${aliased})
      continue()
    endif()
    get_target_property(imported ${item} IMPORTED)
    set(links "")
    if(NOT imported)
      get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    get_target_property(interface ${item} INTERFACE_LINK_LIBRARIES)
    foreach(link IN LISTS links interface)
      # $<LINK_ONLY:lib> still links lib; other expressions are left alone.
      if(link MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
        set(link ${CMAKE_MATCH_1})
      endif()
      # Links made from another folder carry that folder's marker.
      string(REGEX REPLACE "::@.*$" "" link "${link}")
      if(link AND NOT link MATCHES "NOTFOUND$" AND NOT link MATCHES "^\\$<")
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${kind} PARENT_SCOPE)
endfunction()

# _tg_pch_host(role kind out): the target that compiles one kind of
# precompiled header (role "library" or "test", kind "plain", "qt" or
# "widgets") with exactly the flags the targets that reuse it compile with: a
# static library like ours, or a program like the tests (the same
# position-independence flags). Its name is put in out.
function(_tg_pch_host role kind out)
  set(host tg_pch_${role}_${kind})
  set(${out} ${host} PARENT_SCOPE)
  if(TARGET ${host})
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/pch_host.cpp)
  file(CONFIGURE OUTPUT ${source} CONTENT "int main()\n{\n    return 0;\n}\n")
  string(TOUPPER ${kind} upper)
  set(headers ${TG_PCH_${upper}})
  if(role STREQUAL "test")
    add_executable(${host} ${source})
    _tg_test_flags(${host})
    target_link_libraries(${host} PRIVATE GTest::gtest GTest::gmock)
    list(APPEND headers ${TG_PCH_TESTING})
  else()
    add_library(${host} STATIC ${source})
  endif()
  target_include_directories(${host} PRIVATE ${PROJECT_SOURCE_DIR})
  if(kind STREQUAL "qt")
    target_link_libraries(${host} PRIVATE Qt6::Core)
  elseif(kind STREQUAL "widgets")
    target_link_libraries(${host} PRIVATE Qt6::Widgets)
  endif()
  target_precompile_headers(${host} PRIVATE ${headers})
endfunction()

# _tg_reuse_pch(role targets...): each target compiles with the precompiled
# header of its role and of the Qt it links. Libraries without Qt are small
# and keep none.
function(_tg_reuse_pch role)
  foreach(target IN LISTS ARGN)
    _tg_links_qt(${target} kind)
    if(NOT kind)
      if(role STREQUAL "library")
        continue()
      endif()
      set(kind plain)
    endif()
    _tg_pch_host(${role} ${kind} host)
    target_precompile_headers(${target} REUSE_FROM ${host})
  endforeach()
endfunction()

# tg_fuzzer(name SOURCES ... LIBS ...): a libFuzzer target (only in fuzz builds).
function(tg_fuzzer name)
  if(NOT TAPEGROVE_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  # scripts/fuzz.sh runs every program in this folder.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzzers)
  set_property(GLOBAL APPEND PROPERTY TAPEGROVE_FUZZ_TARGETS ${name})
endfunction()

# tg_group_targets(): after every folder is added, the targets that build
# only what one job needs (CI builds these instead of everything):
#   all_tests    every test program and what the tests run (the programs, the
#                library, everything the install test installs);
#   all_fuzzers  every libFuzzer target and what they link;
#   application  what scripts/run.sh starts: the application and its helper.
function(tg_group_targets)
  if(TAPEGROVE_PCH)
    get_property(libraries GLOBAL PROPERTY TAPEGROVE_LIBRARY_TARGETS)
    _tg_reuse_pch(library ${libraries})
  endif()
  set(products takecodec discreader)
  if(TARGET tapegrove)
    list(APPEND products tapegrove)
  endif()
  add_custom_target(application)
  add_dependencies(application ${products})
  if(TAPEGROVE_TESTS)
    get_property(tests GLOBAL PROPERTY TAPEGROVE_TEST_TARGETS)
    if(TAPEGROVE_PCH)
      _tg_reuse_pch(test ${tests})
    endif()
    add_custom_target(all_tests)
    add_dependencies(all_tests ${tests} ${products})
  endif()
  if(TAPEGROVE_FUZZ)
    get_property(fuzzers GLOBAL PROPERTY TAPEGROVE_FUZZ_TARGETS)
    add_custom_target(all_fuzzers)
    add_dependencies(all_fuzzers ${fuzzers})
  endif()
endfunction()

# tg_benchmark(name SOURCES ... LIBS ...): a Google Benchmark executable.
function(tg_benchmark name)
  if(NOT TAPEGROVE_BENCH)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark_main)
endfunction()

# tg_application(name SOURCES ... LIBS ...): the desktop application. It finds
# libtakecodec.so through a run path relative to its own file, in the build
# tree (the library's build folder) and once installed (<prefix>/lib), so it
# runs from either place without LD_LIBRARY_PATH. Installed into <prefix>/bin.
function(tg_application name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  # The build-tree run path names the folders of the shared libraries it links
  # (libtakecodec's: $ORIGIN/../takecodec) relative to $ORIGIN.
  set_target_properties(${name} PROPERTIES
    BUILD_RPATH_USE_ORIGIN ON
    INSTALL_RPATH "$ORIGIN/../lib")
  install(TARGETS ${name} RUNTIME DESTINATION bin)
endfunction()

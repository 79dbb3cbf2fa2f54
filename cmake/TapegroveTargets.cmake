# Small helpers so that each folder's CMakeLists stays a few lines long.

# tg_library(name SOURCES ... LIBS ...): a static library of one subsystem.
function(tg_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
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
  # Test files are mostly assertion macros that take long to optimise and
  # little time to run; the code under test keeps its own flags.
  target_compile_options(${name} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O1 -g1>)
  if(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tg_qt_test_main GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  set_property(GLOBAL APPEND PROPERTY TAPEGROVE_TEST_TARGETS ${name})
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
  set(products takecodec discreader)
  if(TARGET tapegrove)
    list(APPEND products tapegrove)
  endif()
  add_custom_target(application)
  add_dependencies(application ${products})
  if(TAPEGROVE_TESTS)
    get_property(tests GLOBAL PROPERTY TAPEGROVE_TEST_TARGETS)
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

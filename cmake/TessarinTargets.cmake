# Helpers shared by every subsystem folder.

# tessarin_library(<name> SOURCES ... [DEPS ...])
# One static library per subsystem folder; includes are rooted at src/ so
# code includes "common/Residue.h", "structure/Kent.h", ...
function(tessarin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_features(${name} PUBLIC cxx_std_17)
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# tessarin_test(<name> SOURCES ... [DEPS ...])
# A GoogleTest program; each test case becomes one CTest test.
function(tessarin_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests")
  target_compile_definitions(${name} PRIVATE
    TESSARIN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    TESSARIN_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "BALL_DATA_PATH=/usr/share/BALL-1.5")
endfunction()

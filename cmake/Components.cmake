# Helpers that keep every component's CMakeLists short.
#
# upgrade_library(<name> [SHARED|STATIC] DIR <folder> [LINKS ...] [INCLUDES ...])
#   Builds every .cpp below <folder> except its tests/ folder into one library.
#   The folder itself (and <folder>/include when present) is the public include path.
# upgrade_tests(<name> DIR <folder> LINKS ...)
#   Builds <folder>/tests/*.cpp into one test program <name>_tests and registers
#   each test with CTest so ctest -j runs them in parallel.

function(upgrade_library name)
  cmake_parse_arguments(ARG "SHARED;STATIC" "DIR" "LINKS;PRIVATE_LINKS;INCLUDES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp ${ARG_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  if(ARG_STATIC)
    add_library(${name} STATIC ${srcs})
  else()
    add_library(${name} SHARED ${srcs})
  endif()
  if(EXISTS ${ARG_DIR}/include)
    target_include_directories(${name} PUBLIC ${ARG_DIR}/include)
  else()
    target_include_directories(${name} PUBLIC ${ARG_DIR})
  endif()
  foreach(inc ${ARG_INCLUDES})
    target_include_directories(${name} PUBLIC ${inc})
  endforeach()
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

function(upgrade_tests name)
  if(NOT UPGRADE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DIR" "LINKS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${ARG_DIR}/tests/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name}_tests ${srcs})
  target_link_libraries(${name}_tests PRIVATE ${ARG_LINKS} testsupport GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name}_tests PRIVATE
    UPGRADE_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    UPGRADE_BINARY_DIR="${CMAKE_BINARY_DIR}"
    UPGRADE_FIXTURES_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures")
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES TIMEOUT 300)
endfunction()

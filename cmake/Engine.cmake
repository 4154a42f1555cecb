# Helpers that keep every folder's CMakeLists.txt a few lines long.

# engine_library(<name> [DEPS <targets>...] [SOURCES <extra files>...])
# A static library of every .cpp/.c file in the calling folder (not below it).
# The repository root and the generated headers are on its include path, so
# headers are included as "core/foundation/TString.h", "platform/win32.h".
function(engine_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${sources} ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# engine_tests([DEPS <targets>...])
# One GoogleTest executable per *_test.cpp file in the calling folder, named
# test_<folder path>_<file>, each registered with CTest test by test.
# Other .cpp files in the folder are shared helpers linked into each of them.
function(engine_tests)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  set(helpers ${all})
  if(tests)
    list(REMOVE_ITEM helpers ${tests})
  endif()
  foreach(test_source IN LISTS tests)
    get_filename_component(stem ${test_source} NAME_WE)
    string(REGEX REPLACE "_test$" "" stem "${stem}")
    set(target test_${prefix}_${stem})
    add_executable(${target} ${test_source} ${helpers})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
    # Test discovery and every run go through "cmake -E env", which sets the
    # whole environment list (a list given as a test property would be cut
    # at its first separator on the way through test discovery).
    set_target_properties(${target} PROPERTIES
      CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${HM_TEST_ENVIRONMENT}")
    gtest_discover_tests(${target}
      WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
      DISCOVERY_MODE PRE_TEST)
  endforeach()
endfunction()

find_package(Threads REQUIRED)
if(HM_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()

# Environment of every test: headless sound, no debugger output, leak
# suppressions for what third-party libraries never free.
set(HM_TEST_ENVIRONMENT
  "ALSOFT_DRIVERS=null"
  "SDL_VIDEODRIVER=dummy"
  "SDL_AUDIODRIVER=dummy"
  "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")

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
# One GoogleTest executable for the calling folder, named test_<folder path>,
# built from every .cpp file in it (the *_test.cpp files and the folder's
# shared helpers, each compiled once). CTest still lists every test by name
# and runs each in its own process.
function(engine_tests)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  string(REPLACE "/" "_" prefix "${rel}")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(NOT tests)
    message(FATAL_ERROR "tests/${rel} has no *_test.cpp file")
  endif()
  set(target test_${prefix})
  add_executable(${target} ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
  # Test discovery and every run go through "cmake -E env", which sets the
  # whole environment list (a list given as a test property would be cut
  # at its first separator on the way through test discovery).
  set_target_properties(${target} PROPERTIES
    CROSSCOMPILING_EMULATOR "${CMAKE_COMMAND};-E;env;${HM_TEST_ENVIRONMENT}")
  gtest_discover_tests(${target}
    WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
    DISCOVERY_MODE PRE_TEST
    # Listing a sanitizer build's tests can take seconds on a busy machine;
    # the default 5 s bound made whole folders fail to run there.
    DISCOVERY_TIMEOUT 120)
endfunction()

# engine_folders(<folder>...)
# Adds each listed folder, which must have a CMakeLists.txt, and its mirror
# under tests/ when that exists.
function(engine_folders)
  foreach(folder IN LISTS ARGN)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "listed source folder ${folder} has no CMakeLists.txt")
    endif()
    add_subdirectory(${PROJECT_SOURCE_DIR}/${folder} ${PROJECT_BINARY_DIR}/${folder})
  endforeach()
endfunction()

function(engine_test_folders)
  foreach(folder IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/tests/${folder})
      continue()
    endif()
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/tests/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "test folder tests/${folder} has no CMakeLists.txt")
    endif()
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/${folder} ${PROJECT_BINARY_DIR}/tests/${folder})
  endforeach()
endfunction()

find_package(Threads REQUIRED)

# TinyXML 1 as Debian builds it, with TIXML_USE_STL (which changes its class
# layout; Debian's header also defines it, so every user agrees).
find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
find_library(TINYXML_LIBRARY tinyxml REQUIRED)
add_library(TinyXML::TinyXML UNKNOWN IMPORTED)
set_target_properties(TinyXML::TinyXML PROPERTIES
  IMPORTED_LOCATION ${TINYXML_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${TINYXML_INCLUDE_DIR}
  INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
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

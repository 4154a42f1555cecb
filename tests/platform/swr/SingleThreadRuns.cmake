# Registers every test executable of the calling folder a second time, as
# "OneThread.<test>", with SWR_THREADS=1: the first registration draws in
# tiles on worker threads (the default, one per core), this one on the
# calling thread only, so the suite checks both ways of drawing.
function(single_thread_runs)
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      gtest_discover_tests(${target}
        TEST_PREFIX "OneThread."
        WORKING_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "SWR_THREADS=1")
    endif()
  endforeach()
endfunction()

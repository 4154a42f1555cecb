# Fails when a source folder includes a folder listed after it.
#
#   cmake -DROOT=<dir> -DFOLDERS=<a,b,...> -P CheckLayers.cmake
#
# FOLDERS is in dependency order, lowest first (the build passes its own
# HM_SOURCE_FOLDERS). A header belongs to the longest listed folder its path
# starts with; includes of anything else (the platform's door headers,
# generated headers, other libraries) are not judged. Prints every upward
# include as "file:line: includes path (folder above folder)".

function(owner_of path result)
  set(best "")
  set(best_rank -1)
  set(rank 0)
  foreach(folder IN LISTS FOLDERS)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    if((path STREQUAL folder OR path MATCHES "^${folder}/") AND length GREATER best_length)
      set(best "${folder}")
      set(best_rank ${rank})
    endif()
    math(EXPR rank "${rank} + 1")
  endforeach()
  set(${result} "${best}" PARENT_SCOPE)
  set(${result}_rank ${best_rank} PARENT_SCOPE)
endfunction()

if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<dir> -DFOLDERS=<a,b,...> -P CheckLayers.cmake")
endif()
string(REPLACE "," ";" FOLDERS "${FOLDERS}")

set(faults 0)
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.hpp ${ROOT}/${folder}/*.c
       ${ROOT}/${folder}/*.cpp)
  list(SORT sources)
  foreach(source IN LISTS sources)
    owner_of(${source} mine)
    if(NOT mine STREQUAL folder)
      continue()  # a deeper listed folder checks it
    endif()
    file(STRINGS ${ROOT}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
    # Line numbers: read the whole file once only when something is wrong.
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" included "${line}")
      owner_of(${included} theirs)
      if(theirs AND theirs_rank GREATER mine_rank)
        file(STRINGS ${ROOT}/${source} all)
        list(FIND all "${line}" index)
        math(EXPR number "${index} + 1")
        message("${source}:${number}: includes ${included} (${theirs} is above ${mine})")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} upward include(s); the order is HM_SOURCE_FOLDERS in CMakeLists.txt")
endif()

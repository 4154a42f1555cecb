# Fails when source code writes a whole file around the one writer of whole
# files (core/foundation/WholeFile.h over platform/posix/SafeFiles.h's
# FileReplacement; TFile's mode 1 goes through it).
#
#   cmake -DROOT=<dir> -DFOLDERS=<a,b,...> -P CheckWholeFileWrites.cmake
#
# Looks in every *.h, *.c and *.cpp under the folders for the ways a file is
# made or emptied whole by hand: a truncating open (O_TRUNC, CREATE_ALWAYS,
# TRUNCATE_EXISTING, an fopen in a "w" mode or a wide "w" mode handed on to
# one, an ofstream), a temporary file
# of its own (mkstemp, tmpfile) or a rename into place, a copy by the
# library. Prints each as "file:line: text" and fails.

cmake_policy(SET CMP0057 NEW)

# Files allowed to, each with its reason.
set(allowed
    # The writer itself, and moving a stray object aside.
    platform/posix/SafeFiles.cpp
    # The C runtime's and Win32's own open calls, kept under the rule that no
    # open for writing goes through a link (Files.WritingOpensNeverGoThroughALink).
    platform/posix/Files.cpp)
# Folders allowed to: build-time generators writing the build's own data.
set(allowed_folders game/scene3d/generator)

set(patterns
    "O_TRUNC" "CREATE_ALWAYS" "TRUNCATE_EXISTING" "fopen[ \t]*\\(.*\"w" "u\"w[bt+]*\""
    "ofstream" "mkstemp" "mkostemp" "tmpfile[ \t]*\\(" "[^_a-zA-Z]rename[ \t]*\\(" "copy_file")

if(NOT ROOT OR NOT FOLDERS)
  message(FATAL_ERROR "usage: cmake -DROOT=<dir> -DFOLDERS=<a,b,...> -P CheckWholeFileWrites.cmake")
endif()
string(REPLACE "," ";" FOLDERS "${FOLDERS}")
string(JOIN "|" pattern ${patterns})

set(faults 0)
set(seen "")
foreach(folder IN LISTS FOLDERS)
  file(GLOB_RECURSE sources RELATIVE ${ROOT} ${ROOT}/${folder}/*.h ${ROOT}/${folder}/*.c ${ROOT}/${folder}/*.cpp)
  list(SORT sources)
  foreach(source IN LISTS sources)
    if(source IN_LIST seen OR source IN_LIST allowed)
      continue()
    endif()
    list(APPEND seen ${source})
    set(skip FALSE)
    foreach(skipped IN LISTS allowed_folders)
      if(source MATCHES "^${skipped}/")
        set(skip TRUE)
      endif()
    endforeach()
    if(skip)
      continue()
    endif()
    file(READ ${ROOT}/${source} content)
    if(NOT content MATCHES "${pattern}")
      continue()
    endif()
    # One list element per line: the characters CMake lists treat specially
    # are replaced first.
    string(REPLACE ";" "," content "${content}")
    string(REPLACE "[" "(" content "${content}")
    string(REPLACE "]" ")" content "${content}")
    string(REPLACE "\n" ";" lines "${content}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      # Comments say what the code does; only code counts.
      string(REGEX REPLACE "//.*" "" code "${line}")
      if(code MATCHES "${pattern}")
        string(STRIP "${line}" shown)
        message("${source}:${number}: ${shown}")
        math(EXPR faults "${faults} + 1")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} whole-file write(s) around the one writer (core/foundation/WholeFile.h)")
endif()

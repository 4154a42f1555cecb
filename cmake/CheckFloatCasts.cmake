# Fails when a source of the folder converts a float to an integer other
# than through the checked truncation (TruncateToInteger in
# platform/posix/TruncateToInteger.h, which every layer may include): a cast,
# an implicit conversion or a compound assignment (an int *= a float) of a
# float (float, double) to an integer type is undefined when the value is out
# of the type's range, as a saved or live number can be.
#
#   cmake -DROOT=<dir> -DFOLDER=<folder> [-DBUILD=<build dir>] -P CheckFloatCasts.cmake
#
# The sources are the folder's .cpp and .c files, its subfolders' included
# (a library may compile them, as core/model3d does collada/). They are read
# by type with clang-query, on their compile commands in
# BUILD/compile_commands.json (without BUILD, as C++20 with ROOT on the
# include path). The conversion inside TruncateToInteger itself is the one
# that is checked, and so not named. Prints each conversion as
# "file:line: ..." and "clang-query not found" (the test is skipped) where
# the tool is missing. A source the tool cannot read fails the check, so that
# nothing passes unread.

if(NOT ROOT OR NOT FOLDER)
  message(FATAL_ERROR "usage: cmake -DROOT=<dir> -DFOLDER=<folder> [-DBUILD=<dir>] -P CheckFloatCasts.cmake")
endif()

find_program(query NAMES clang-query clang-query-14 clang-query-15 clang-query-16)
if(NOT query)
  message("clang-query not found")
  return()
endif()

file(GLOB_RECURSE sources ${ROOT}/${FOLDER}/*.cpp ${ROOT}/${FOLDER}/*.c)
list(SORT sources)
if(NOT sources)
  message(FATAL_ERROR "${FOLDER} has no sources")
endif()

# Only what the folder's own files hold: a header of a lower folder has its
# own check.
# Regex characters of the path stand in classes of their own ("[.]"), which
# both CMake's and clang-query's expressions read alike.
string(REGEX REPLACE "([.+*?^$()|])" "[\\1]" folder_pattern "${ROOT}/${FOLDER}/")
set(in_folder "isExpansionInFileMatching(\"^${folder_pattern}\")")
set(floating "hasType(realFloatingPointType())")
set(unchecked "unless(hasAncestor(functionDecl(hasName(\"::platform_posix::TruncateToInteger\"))))")
# A compound assignment converts its float result back to the integer
# without a cast node of its own, so it is matched apart.
set(matchers
    "match implicitCastExpr(${in_folder}, ${unchecked}, hasImplicitDestinationType(isInteger()), unless(hasImplicitDestinationType(booleanType())), hasSourceExpression(${floating}))"
    "match explicitCastExpr(${in_folder}, ${unchecked}, hasDestinationType(isInteger()), unless(hasDestinationType(booleanType())), hasSourceExpression(ignoringParenImpCasts(${floating})))"
    "match binaryOperator(${in_folder}, hasAnyOperatorName(\"+=\", \"-=\", \"*=\", \"/=\"), hasLHS(hasType(isInteger())), unless(hasLHS(hasType(booleanType()))), hasRHS(ignoringParenImpCasts(${floating})))")
# The query file's name is the checkout's, the build's and the folder's own:
# checks of one folder in two checkouts may run at once.
string(MD5 tag "${ROOT}|${BUILD}|${FOLDER}")
set(commands "$ENV{TMPDIR}")
if(NOT commands)
  set(commands "/tmp")
endif()
set(commands "${commands}/float_casts_${tag}.query")
string(REPLACE ";" "\n" lines "set output diag;${matchers}")
file(WRITE ${commands} "${lines}\n")

if(BUILD)
  execute_process(COMMAND ${query} -p ${BUILD} -f ${commands} ${sources}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
else()
  execute_process(COMMAND ${query} -f ${commands} ${sources} -- -std=c++20 -I${ROOT}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
endif()
file(REMOVE ${commands})

set(all "${out}\n${err}")
if(NOT status EQUAL 0 OR all MATCHES "Error while processing|\n[^ \n]+:[0-9]+:[0-9]+: (fatal )?error: ")
  message("${err}")
  message(FATAL_ERROR "clang-query could not read the sources of ${FOLDER}")
endif()

string(REPLACE "\n" ";" all_lines "${all}")
set(found "")
foreach(line IN LISTS all_lines)
  if(line MATCHES "^(${folder_pattern}[^:]+:[0-9]+):[0-9]+: note: \"root\" binds here")
    list(APPEND found "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES found)
list(SORT found)
foreach(place IN LISTS found)
  string(REPLACE "${ROOT}/" "" place "${place}")
  message("${place}: a float converted to an integer unchecked (use TruncateToInteger)")
endforeach()
list(LENGTH found count)
if(count GREATER 0)
  message(FATAL_ERROR "${count} unchecked float-to-integer conversion(s) in ${FOLDER}")
endif()

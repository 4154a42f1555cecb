# Writes a C++ source defining VK50::<SYMBOL> as the text of INPUT, held in a
# raw string literal. Run as a script: cmake -DINPUT= -DOUTPUT= -DSYMBOL= -P.
file(READ "${INPUT}" text)
set(delimiter "lua_text")
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains the raw string delimiter )${delimiter}\"")
endif()
get_filename_component(name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
  "// Made from core/scripts/${name} by the build.\n"
  "#include \"core/scripts/EmbeddedScripts.h\"\n\n"
  "namespace VK50 {\n\n"
  "namespace {\n"
  "constexpr char kText[] = R\"${delimiter}(${text})${delimiter}\";\n"
  "}\n\n"
  "const TEmbeddedScript ${SYMBOL} = {kText, sizeof(kText) - 1};\n\n"
  "}  // namespace VK50\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")

# What the build-time scripts that compile files into the program share
# (panel/EmbedFiles.cmake, protocols/families/EmbedFamilies.cmake): a file as
# a byte array, and the generated C++ file of those arrays and their table.

# Appends to the variable named INTO_ARRAYS "const char File<INDEX>[] = {...};"
# holding PATH's bytes and a NUL, and sets the one named INTO_SIZE to their
# count. (Named apart from what a caller calls its variables: a parameter
# would hide the caller's variable of its name.)
function(embed_file path index into_arrays into_size)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR count "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  set(${into_arrays} "${${into_arrays}}const char File${index}[] = {${bytes}'\\0'};\n" PARENT_SCOPE)
  set(${into_size} ${count} PARENT_SCOPE)
endfunction()

# Writes OUTPUT: the ARRAYS, the table `TYPE Files[]` of ROWS, and FUNCTION,
# which HEADER declares, returning it. Touched only when it changes, so an
# unchanged file rebuilds nothing.
function(write_embedded output origin header type function arrays rows)
  file(WRITE "${output}.new" "// Generated from ${origin}; edit those files instead.
#include \"${header}\"

namespace {

${arrays}
const ${type} Files[] = {
${rows}};

}  // namespace

std::span<const ${type}> ${function}() { return Files; }
")
  file(COPY_FILE "${output}.new" "${output}" ONLY_IF_DIFFERENT)
  file(REMOVE "${output}.new")
endfunction()

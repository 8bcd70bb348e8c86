# Writes OUTPUT, a C++ file holding each of FILES (NAME.toml in SOURCE) as
# text, with the table FamilyFiles.h declares, in the order given. Run with
# cmake -P at build time, so an edited file is compiled in on the next build.
#   cmake -DSOURCE=dir -DOUTPUT=file.cpp "-DFILES=sbi.toml;and.toml" -P EmbedFamilies.cmake
set(arrays "")
set(rows "")
set(index 0)
foreach(name IN LISTS FILES)
  file(READ "${SOURCE}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "const char File${index}[] = {${bytes}'\\0'};\n")
  string(APPEND rows "    {\"${name}\", std::string_view(File${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from protocols/families by EmbedFamilies.cmake; edit those files instead.
#include \"FamilyFiles.h\"

namespace {

${arrays}
const FamilyFile Files[] = {
${rows}};

}  // namespace

std::span<const FamilyFile> FamilyFiles() { return Files; }
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

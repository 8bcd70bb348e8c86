# Writes OUTPUT, a C++ file holding each of FILES (paths relative to SOURCE)
# as a byte array, with the table PanelFiles.h declares. Run with cmake -P at
# build time, so an edited page is compiled in on the next build.
#   cmake -DSOURCE=dir -DOUTPUT=file.cpp "-DFILES=index.html=text/html;..."
# Every file is text, sent as UTF-8. -P EmbedFiles.cmake
set(arrays "")
set(rows "")
set(index 0)
foreach(entry IN LISTS FILES)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR after "${eq} + 1")
  string(SUBSTRING "${entry}" ${after} -1 type)
  file(READ "${SOURCE}/${name}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR size "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "const char File${index}[] = {${bytes}'\\0'};\n")
  string(APPEND rows "    {\"/${name}\", \"${type}; charset=utf-8\", std::string_view(File${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}.new" "// Generated from panel/page by EmbedFiles.cmake; edit those files instead.
#include \"PanelFiles.h\"

namespace {

${arrays}
const PanelFile Files[] = {
${rows}};

}  // namespace

std::span<const PanelFile> PanelFiles() { return Files; }
")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")

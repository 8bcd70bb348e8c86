# Writes OUTPUT, a C++ file holding each of FILES (paths relative to SOURCE)
# as a byte array, with the table PanelFiles.h declares. Run with cmake -P at
# build time, so an edited page is compiled in on the next build.
#   cmake -DSOURCE=dir -DOUTPUT=file.cpp "-DFILES=index.html=text/html;..."
# Every file is text, sent as UTF-8. -P EmbedFiles.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/EmbedText.cmake)
set(arrays "")
set(rows "")
set(index 0)
foreach(entry IN LISTS FILES)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} name)
  math(EXPR after "${eq} + 1")
  string(SUBSTRING "${entry}" ${after} -1 type)
  embed_file("${SOURCE}/${name}" ${index} arrays size)
  string(APPEND rows "    {\"/${name}\", \"${type}; charset=utf-8\", std::string_view(File${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
write_embedded("${OUTPUT}" "panel/page by EmbedFiles.cmake" PanelFiles.h PanelFile PanelFiles "${arrays}" "${rows}")

# Writes OUTPUT, a C++ file holding each of FILES (NAME.toml in SOURCE) as
# text, with the table FamilyFiles.h declares, in the order given. Run with
# cmake -P at build time, so an edited file is compiled in on the next build.
#   cmake -DSOURCE=dir -DOUTPUT=file.cpp "-DFILES=sbi.toml;and.toml" -P EmbedFamilies.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/EmbedText.cmake)
set(arrays "")
set(rows "")
set(index 0)
foreach(name IN LISTS FILES)
  embed_file("${SOURCE}/${name}" ${index} arrays size)
  string(APPEND rows "    {\"${name}\", std::string_view(File${index}, ${size})},\n")
  math(EXPR index "${index} + 1")
endforeach()
write_embedded("${OUTPUT}" "protocols/families by EmbedFamilies.cmake" FamilyFiles.h FamilyFile FamilyFiles
               "${arrays}" "${rows}")

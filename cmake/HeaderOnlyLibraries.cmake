# Debian's header-only libraries for the command line, HTTP (Boost.Beast over
# Asio), JSON and TOML, the same ones for both builds, as one target: header_only.
add_library(header_only INTERFACE)
if(CMAKE_CROSSCOMPILING)
  # The cross compiler can't be given /usr/include whole, since glibc's headers
  # there would shadow mingw-w64's: it gets a folder of links to these alone.
  set(links ${CMAKE_BINARY_DIR}/header-only)
  file(MAKE_DIRECTORY ${links})
  foreach(name boost CLI nlohmann toml++)
    if(NOT EXISTS ${links}/${name})
      file(CREATE_LINK /usr/include/${name} ${links}/${name} SYMBOLIC)
    endif()
  endforeach()
  target_include_directories(header_only SYSTEM INTERFACE ${links})
  target_compile_definitions(header_only INTERFACE _WIN32_WINNT=0x0A00)
  target_link_libraries(header_only INTERFACE ws2_32 mswsock)
else()
  find_package(Boost 1.74 REQUIRED)
  find_package(CLI11 REQUIRED)
  find_package(nlohmann_json REQUIRED)
  # Debian also ships toml++ as a shared library; its header alone is used.
  find_path(TOMLPLUSPLUS_INCLUDE_DIR toml++/toml.h REQUIRED)
  target_include_directories(header_only SYSTEM INTERFACE ${TOMLPLUSPLUS_INCLUDE_DIR})
  target_link_libraries(header_only INTERFACE Boost::headers CLI11::CLI11 nlohmann_json::nlohmann_json)
  find_path(TOMLPLUSPLUS_INCLUDE_DIR toml++/toml.h REQUIRED)
  target_include_directories(header_only SYSTEM INTERFACE ${TOMLPLUSPLUS_INCLUDE_DIR})
endif()
# toml++ compiled in where it is used, so that the Windows program stays one .exe.
target_compile_definitions(header_only INTERFACE TOML_HEADER_ONLY=1)

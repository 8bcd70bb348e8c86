# The project's warnings as one target, `warnings`, that only the project's
# own targets link: code built from other sources (GoogleTest in the Windows
# build) keeps its own flags.
add_library(warnings INTERFACE)
if(MSVC)
  set(options /W4)
  if(SIMBALANZA_WERROR)
    list(APPEND options /WX)
  endif()
else()
  set(options -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 warns wrongly inside std::string's own concatenation at -O2 (GCC bug 105329).
    list(APPEND options -Wno-restrict)
  endif()
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_FLAGS MATCHES "-fsanitize=thread")
    # Asio's handler fences: ThreadSanitizer doesn't model them, and the HTTP
    # interface runs on one thread, so there is nothing for them to order.
    list(APPEND options -Wno-tsan)
  endif()
  if(SIMBALANZA_WERROR)
    list(APPEND options -Werror)
  endif()
endif()
# C++ only: the Windows build's resource script goes through windres.
target_compile_options(warnings INTERFACE "$<$<COMPILE_LANGUAGE:CXX>:${options}>")
unset(options)

# Links `warnings` into every target built from `dir` and the folders below
# it that are the project's own; run once every target is defined, so that
# a new target needs nothing of its own to get the warnings.
function(simbalanza_link_warnings dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      target_link_libraries(${target} PRIVATE warnings)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(folder IN LISTS folders)
    cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${folder}" NORMALIZE own)
    if(own)
      simbalanza_link_warnings(${folder})
    endif()
  endforeach()
endfunction()

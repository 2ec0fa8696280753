# One interface target carries the project's warning flags so that every
# target of ours (but not third-party code) gets the same set.
add_library(morvane_warnings INTERFACE)
if(MSVC)
  target_compile_options(morvane_warnings INTERFACE /W4)
  if(MORVANE_WERROR)
    target_compile_options(morvane_warnings INTERFACE /WX)
  endif()
else()
  # GCC and clang share these flags.
  target_compile_options(morvane_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>)
  # GCC 12 at -O3 (the Release builds, the Windows DLL's among them) reports
  # std::string copies inside libstdc++ as overlapping memcpy calls, a known
  # false positive of that version: not ours to fix, and not an error.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(morvane_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
  endif()
  if(MORVANE_WERROR)
    target_compile_options(morvane_warnings INTERFACE -Werror)
  endif()
endif()

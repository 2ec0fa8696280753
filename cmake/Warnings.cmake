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
  if(MORVANE_WERROR)
    target_compile_options(morvane_warnings INTERFACE -Werror)
  endif()
endif()

# Writes the module-definition file of the Windows DLL from the public header.
#   cmake -DHEADER=<tarvPPMorvane.h> -DOUTPUT=<tarvPPMorvane.def> -DDECORATE=<ON|OFF> -P WriteDefFile.cmake
# DECORATE (32-bit): __stdcall functions are listed as Name@bytes, the
# symbol the compiler made; the linker's --kill-at and dlltool -k export
# and import them under the plain name.
include(${CMAKE_CURRENT_LIST_DIR}/ExportedFunctions.cmake)
morvane_read_exports(${HEADER} names bytes conventions)
set(text "LIBRARY tarvPPMorvane.dll\nEXPORTS\n")
foreach(name size convention IN ZIP_LISTS names bytes conventions)
  if(DECORATE AND convention STREQUAL "CALL")
    string(APPEND text "    ${name}@${size}\n")
  else()
    string(APPEND text "    ${name}\n")
  endif()
endforeach()
# Rewritten only when it changes, so that the DLL is not linked again for nothing.
file(CONFIGURE OUTPUT ${OUTPUT} CONTENT "${text}" @ONLY)

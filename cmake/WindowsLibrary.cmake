# The Windows DLL: tarvPPMorvane.dll with its import library
# tarvPPMorvane.dll.a, a module-definition file made from the public header,
# a version resource, and no runtime DLLs of the compiler.
function(morvane_windows_dll target)
  set(def_file ${CMAKE_CURRENT_BINARY_DIR}/tarvPPMorvane.def)
  set(header ${PROJECT_SOURCE_DIR}/include/tarvPPMorvane.h)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(decorate ON)
  else()
    set(decorate OFF)
  endif()
  add_custom_command(OUTPUT ${def_file}
    COMMAND ${CMAKE_COMMAND} -DHEADER=${header} -DOUTPUT=${def_file} -DDECORATE=${decorate}
      -P ${PROJECT_SOURCE_DIR}/cmake/WriteDefFile.cmake
    DEPENDS ${header} ${PROJECT_SOURCE_DIR}/cmake/WriteDefFile.cmake ${PROJECT_SOURCE_DIR}/cmake/ExportedFunctions.cmake
    COMMENT "Module-definition file from the public header"
    VERBATIM)

  set(MORVANE_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/tarvPPMorvane.rc.in ${CMAKE_CURRENT_BINARY_DIR}/tarvPPMorvane.rc @ONLY)

  target_sources(${target} PRIVATE ${def_file} ${CMAKE_CURRENT_BINARY_DIR}/tarvPPMorvane.rc)
  set_target_properties(${target} PROPERTIES PREFIX "" IMPORT_PREFIX "")
  # libgcc, libstdc++ and winpthread inside the DLL: it needs only system DLLs.
  target_link_options(${target} PRIVATE -static)
  if(decorate)
    # __stdcall symbols carry @bytes; the DLL exports them without it, and
    # dlltool -k makes an import library that maps the decorated names the
    # callers' compilers produce to those plain export names (the linker's
    # own import library would drop the decoration on both sides).
    target_link_options(${target} PRIVATE -Wl,--kill-at)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_DLLTOOL} -k -d ${def_file} -D tarvPPMorvane.dll -l $<TARGET_LINKER_FILE:${target}>
      VERBATIM)
  endif()
  install(FILES ${def_file} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

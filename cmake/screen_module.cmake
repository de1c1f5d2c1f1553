# Screens built as shared objects of their own, loaded with dlopen only when chosen, from a
# private library folder that the programs find through a run path relative to themselves.
set(EGG_SCREEN_DIR ${CMAKE_INSTALL_LIBDIR}/eggcrate-ripple)  # installed, under the prefix
set(EGG_BUILD_SCREEN_DIR ${PROJECT_BINARY_DIR}/${EGG_SCREEN_DIR})  # in the build tree
file(RELATIVE_PATH bin_to_screens
  ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${EGG_SCREEN_DIR})
set(CMAKE_INSTALL_RPATH "$ORIGIN/${bin_to_screens}")
# The same run path in the build tree, whose programs lie one folder below it as bin/ lies
# below the prefix: nothing is rewritten at install, and no empty entry (the current
# folder) is left where a longer build path was padded for it.
set(CMAKE_BUILD_WITH_INSTALL_RPATH ON)

# loaded_module(TARGET FILE SOURCES...): FILE.so in the private library folder, giving only
# the symbols it marks visible.
function(loaded_module target file)
  add_library(${target} MODULE ${ARGN})
  target_link_libraries(${target} PRIVATE strict_float)
  if(NOT EGG_BUILD_FUZZ)  # Clang's sanitizer and fuzzer runtimes are the program's, not its
    target_link_options(${target} PRIVATE -Wl,-z,defs)  # everything it needs, it links
  endif()
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME ${file}
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${EGG_BUILD_SCREEN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    SKIP_BUILD_RPATH ON
    INSTALL_RPATH "")
  install(TARGETS ${target} LIBRARY DESTINATION ${EGG_SCREEN_DIR})
endfunction()

# gfx_screen_module(TARGET NAME SOURCES...): the screen NAME as screen-NAME.so, giving only
# its OpenScreen (gfx/screens/screen.h).
function(gfx_screen_module target name)
  loaded_module(${target} screen-${name} ${ARGN})
  target_link_libraries(${target} PRIVATE platform)
endfunction()

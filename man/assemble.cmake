# Writes a manual page whole: each line ".so shared/NAME.man" replaced by that file, and
# each ".so generated/NAME.man" by the one made at build time in GENERATED.
# usage: cmake -DPAGE=man/x.1 -DOUT=build/x.1 -DGENERATED=build/man/generated -P assemble.cmake
get_filename_component(folder ${PAGE} DIRECTORY)
file(READ ${PAGE} page)
string(REGEX MATCHALL "\n\\.so [^\n]+" includes "\n${page}")
foreach(line IN LISTS includes)
  string(REGEX REPLACE "^\n\\.so " "" name "${line}")
  set(file ${folder}/${name})
  if(name MATCHES "^generated/")
    string(REGEX REPLACE "^generated/" "${GENERATED}/" file "${name}")
  endif()
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${PAGE}: no ${file} to include")
  endif()
  file(READ ${file} shared)
  string(REPLACE ".so ${name}\n" "${shared}" page "${page}")
endforeach()
file(WRITE ${OUT} "${page}")

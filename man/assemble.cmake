# Writes a manual page whole: each line ".so shared/NAME.man" replaced by that file.
# usage: cmake -DPAGE=man/x.1 -DOUT=build/x.1 -P assemble.cmake
get_filename_component(folder ${PAGE} DIRECTORY)
file(READ ${PAGE} page)
string(REGEX MATCHALL "\n\\.so [^\n]+" includes "\n${page}")
foreach(line IN LISTS includes)
  string(REGEX REPLACE "^\n\\.so " "" name "${line}")
  if(NOT EXISTS ${folder}/${name})
    message(FATAL_ERROR "${PAGE}: no ${folder}/${name} to include")
  endif()
  file(READ ${folder}/${name} shared)
  string(REPLACE ".so ${name}\n" "${shared}" page "${page}")
endforeach()
file(WRITE ${OUT} "${page}")

# Run by cpack before it makes the Debian package (CPACK_PRE_BUILD_SCRIPTS): the package's
# Depends are the libraries the programs load, its Recommends those that only the window
# and terminal screens and the PDF writer (cairo) load, its Suggests those that only the terrain reader (GDAL) loads,
# as dpkg-shlibdeps names their packages. A package that the programs need is a Depends,
# at the version the stricter of them asks for.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST) in a script cpack runs
find_program(SHLIBDEPS dpkg-shlibdeps REQUIRED)
set(root "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB programs "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*")
file(GLOB_RECURSE screens "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/lib/*/screen-*.so"
  "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/lib/*/writer-*.so")
file(GLOB_RECURSE readers "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/lib/*/raster-*.so")
if(NOT programs OR NOT screens OR NOT readers)
  message(FATAL_ERROR "deb_dependencies: no programs, screens or raster readers under ${root}")
endif()

# dpkg-shlibdeps' list of packages for `files`, as in a control file.
function(shlibdeps out)
  file(MAKE_DIRECTORY "${root}/debian" "${root}/DEBIAN")
  file(TOUCH "${root}/debian/control")
  execute_process(COMMAND ${SHLIBDEPS} -O ${ARGN}
    WORKING_DIRECTORY "${root}"
    OUTPUT_VARIABLE output ERROR_VARIABLE warnings RESULT_VARIABLE status
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  file(REMOVE_RECURSE "${root}/debian" "${root}/DEBIAN")
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps failed: ${warnings}")
  endif()
  string(REGEX REPLACE "^shlibs:Depends=" "" output "${output}")
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

# The names of the packages in a dpkg-shlibdeps list.
function(package_names out)
  set(names)
  foreach(entry IN LISTS ARGN)
    string(REGEX MATCH "^[^ ]+" name "${entry}")
    list(APPEND names "${name}")
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

shlibdeps(needed_by_programs ${programs})
shlibdeps(needed_by_screens ${programs} ${screens})
shlibdeps(needed_by_all ${programs} ${screens} ${readers})
string(REPLACE ", " ";" needed_by_programs "${needed_by_programs}")
string(REPLACE ", " ";" needed_by_screens "${needed_by_screens}")
string(REPLACE ", " ";" needed_by_all "${needed_by_all}")
package_names(program_packages ${needed_by_programs})
package_names(screen_packages ${needed_by_screens})
set(depends)
set(recommends)
set(suggests)
foreach(entry IN LISTS needed_by_all)
  string(REGEX MATCH "^[^ ]+" name "${entry}")
  if(name IN_LIST program_packages)
    list(APPEND depends "${entry}")
  elseif(name IN_LIST screen_packages)
    list(APPEND recommends "${entry}")
  else()
    list(APPEND suggests "${entry}")
  endif()
endforeach()
list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN recommends ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
list(JOIN suggests ", " CPACK_DEBIAN_PACKAGE_SUGGESTS)
message(STATUS "Depends: ${CPACK_DEBIAN_PACKAGE_DEPENDS}")
message(STATUS "Recommends: ${CPACK_DEBIAN_PACKAGE_RECOMMENDS}")
message(STATUS "Suggests: ${CPACK_DEBIAN_PACKAGE_SUGGESTS}")

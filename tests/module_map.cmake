# The module map: which folders the sources of each folder under src/ may
# include ("folder/name.hpp" includes; "csamt1d" is the public header under
# include/).  The README's layout section states the same map.  Any include
# outside it fails the check, naming the file and the include.
#
#   cmake -DSOURCE_DIR=<repository> -P tests/module_map.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_common    common)
# linalg -> runtime: the Gauss-Jordan inverse still ends the process on a
# singular pivot (STOP 4444) until the library reports it as an exception.
set(allowed_linalg    common linalg runtime)
set(allowed_earth     common linalg earth)
set(allowed_synthesis common linalg earth synthesis csamt1d)
set(allowed_response  common synthesis response)
set(allowed_io        common synthesis response io)
set(allowed_api       common linalg earth synthesis response io api csamt1d)
set(allowed_runtime   common io runtime)
set(allowed_driver    common linalg earth synthesis response io runtime driver)
set(allowed_survey    common io runtime survey csamt1d)

if(NOT DEFINED SOURCE_DIR)
  message(FATAL_ERROR "module_map.cmake needs -DSOURCE_DIR=...")
endif()
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*)
set(faults "")
foreach(folder ${folders})
  if(NOT IS_DIRECTORY ${SOURCE_DIR}/src/${folder})
    continue()
  endif()
  if(NOT DEFINED allowed_${folder})
    string(APPEND faults "\n  src/${folder}/ is not in the module map")
    continue()
  endif()
  file(GLOB sources ${SOURCE_DIR}/src/${folder}/*.cpp ${SOURCE_DIR}/src/${folder}/*.hpp)
  foreach(src ${sources})
    file(STRINGS ${src} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      string(REGEX MATCH "^[^/]*" target "${header}")
      if(header STREQUAL target OR NOT target IN_LIST allowed_${folder})
        file(RELATIVE_PATH rel ${SOURCE_DIR} ${src})
        string(APPEND faults "\n  ${rel} includes \"${header}\"; src/${folder} may include ${allowed_${folder}}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "includes outside the module map:${faults}")
endif()

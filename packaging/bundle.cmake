# SPDX-License-Identifier: MIT
# Makes a zip bundle: cmake -DOUTPUT=FILE.zip -DSTAGE=DIR -DITEMS=... -P bundle.cmake
#
# ITEMS is a list of SOURCE|NAME|KIND, joined with ^^: the file SOURCE goes into the bundle
# as NAME, as it is (KIND binary) or as text with CR LF line ends (text).
cmake_minimum_required(VERSION 3.16)

string(REPLACE "^^" ";" items "${ITEMS}")
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
set(names)
foreach(item IN LISTS items)
  string(REPLACE "|" ";" fields "${item}")
  list(GET fields 0 source)
  list(GET fields 1 name)
  list(GET fields 2 kind)
  set(target ${STAGE}/${name})
  get_filename_component(folder ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  if(kind STREQUAL "binary")
    configure_file(${source} ${target} COPYONLY)
  else()
    file(READ ${source} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${target} "${content}")
  endif()
  list(APPEND names ${name})
endforeach()
get_filename_component(output_folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_folder})
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip -- ${names}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "could not make ${OUTPUT}")
endif()

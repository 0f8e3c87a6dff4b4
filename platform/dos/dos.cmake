# SPDX-License-Identifier: MIT
# VORLE.COM: the same core for real-mode DOS, with the DOS layer over INT 21h,
# compiled freestanding. Open Watcom gives 8086 code and is used where it is
# found: $WATCOM, then its usual install folders, then PATH. Otherwise g++
# -m16 builds it, whose code needs a 386.
set(VORLE_WATCOM_HOST_DIRS binl64 binl arml64 arml)
set(VORLE_WATCOM_HINTS)
foreach(root $ENV{WATCOM} /opt/watcom /usr/local/watcom /usr/watcom)
  foreach(host ${VORLE_WATCOM_HOST_DIRS})
    list(APPEND VORLE_WATCOM_HINTS ${root}/${host})
  endforeach()
endforeach()
find_program(VORLE_WATCOM_WPP wpp HINTS ${VORLE_WATCOM_HINTS} NO_DEFAULT_PATH)
find_program(VORLE_WATCOM_WPP wpp)
set(VORLE_DOS_COMPILER_FOUND OFF)
if(VORLE_WATCOM_WPP OR (CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND
                        CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|i.86|AMD64"))
  set(VORLE_DOS_COMPILER_FOUND ON)
endif()
vorle_part(VORLE_DOS "Build the DOS program VORLE.COM (needs Open Watcom or g++ for x86)"
           ${VORLE_DOS_COMPILER_FOUND})
option(VORLE_DOS_WATCOM "Build VORLE.COM with Open Watcom where it is found" ON)
# What the DOS layer does, the same for both compilers.
set(VORLE_DOS_SOURCES platform/dos/command_tail.cpp platform/dos/dos.cpp)
set(VORLE_DOS_PROGRAM ${PROJECT_BINARY_DIR}/VORLE.COM)
file(GLOB VORLE_DOS_HEADERS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.hpp
     ${PROJECT_SOURCE_DIR}/platform/dos/*.hpp)

# The processor VORLE.COM needs, as the documents name it.
set(VORLE_DOS_PROCESSOR 386)
set(VORLE_DOS_NEEDS "a 386")
# Compiles one source of VORLE.COM into object with the command given after
# it; the command ends with the option that names the output.
function(vorle_dos_object source object)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/dos
    COMMAND ${ARGN}${object} ${PROJECT_SOURCE_DIR}/${source}
    DEPENDS ${source} ${VORLE_DOS_HEADERS} ${VORLE_DOS_COMPILER_HEADERS}
    COMMENT "Compiling ${source} for DOS"
    VERBATIM)
endfunction()

if(NOT VORLE_DOS_BUILT AND NOT VORLE_DOS_TURNED_OFF)
  message(STATUS "VORLE.COM is left out: it needs Open Watcom or g++ for x86")
endif()
if(VORLE_DOS_BUILT)
  if(VORLE_WATCOM_WPP AND VORLE_DOS_WATCOM)
    set(VORLE_DOS_PROCESSOR 8086)
    set(VORLE_DOS_NEEDS "an 8086")
    include(${CMAKE_CURRENT_LIST_DIR}/watcom/build.cmake)
  else()
    message(STATUS "VORLE.COM is built with g++ and needs a 386 or later; Open Watcom "
                   "(WATCOM=its folder) would build it for any 8086")
    include(${CMAKE_CURRENT_LIST_DIR}/gcc/build.cmake)
  endif()
  add_custom_target(vorle_com ALL DEPENDS ${VORLE_DOS_PROGRAM})
endif()

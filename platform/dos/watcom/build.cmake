# SPDX-License-Identifier: MIT
# VORLE.COM from Open Watcom: the core and the DOS layer as 8086 code from
# wpp, with the wrappers of services.hpp and the start-up of start.asm from
# wasm, linked by wlink as vorle.lnk says. No library of Open Watcom's goes
# into it, and the core keeps to 16-bit products, so that no runtime helper
# is called.
get_filename_component(VORLE_WATCOM_BIN ${VORLE_WATCOM_WPP} DIRECTORY)
get_filename_component(VORLE_WATCOM_ROOT ${VORLE_WATCOM_BIN} DIRECTORY)
find_program(VORLE_WATCOM_WASM wasm HINTS ${VORLE_WATCOM_BIN} NO_DEFAULT_PATH REQUIRED)
find_program(VORLE_WATCOM_WLINK wlink HINTS ${VORLE_WATCOM_BIN} NO_DEFAULT_PATH REQUIRED)
message(STATUS "VORLE.COM is built with Open Watcom (${VORLE_WATCOM_ROOT}) for any 8086")

# Small model, 8086 instructions, size first (inlining the core's small
# functions made it larger), no stack checks,
# no default library, no exceptions; the structs packed, as g++ -m16's are
# where it matters; every warning, as errors.
set(VORLE_DOS_FLAGS -zq -bt=dos -ms -0 -os -zp1 -s -zl -xd -za0x -w4 -we
    -i=${PROJECT_SOURCE_DIR}/src -i=${PROJECT_SOURCE_DIR}/platform/dos
    -i=${PROJECT_SOURCE_DIR}/platform/dos/watcom -i=${VORLE_WATCOM_ROOT}/h)
file(GLOB VORLE_DOS_COMPILER_HEADERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.hpp)
set(VORLE_DOS_OBJECTS)
# The start-up first, so that its code is at 0100h.
foreach(source platform/dos/watcom/start.asm ${VORLE_CORE_SOURCES} ${VORLE_DOS_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  get_filename_component(extension ${source} EXT)
  set(object ${PROJECT_BINARY_DIR}/dos/${name}.obj)
  if(extension STREQUAL ".asm")
    set(compile ${VORLE_WATCOM_WASM} -zq -0 -we)
  else()
    set(compile ${VORLE_WATCOM_WPP} ${VORLE_DOS_FLAGS})
  endif()
  vorle_dos_object(${source} ${object} ${CMAKE_COMMAND} -E env WATCOM=${VORLE_WATCOM_ROOT}
                   ${compile} -fo=)
  list(APPEND VORLE_DOS_OBJECTS ${object})
endforeach()
set(VORLE_DOS_LINK ${PROJECT_SOURCE_DIR}/platform/dos/watcom/vorle.lnk)
list(JOIN VORLE_DOS_OBJECTS "," VORLE_DOS_FILES)
add_custom_command(
  OUTPUT ${VORLE_DOS_PROGRAM}
  COMMAND ${CMAKE_COMMAND} -E env WATCOM=${VORLE_WATCOM_ROOT}
          ${VORLE_WATCOM_WLINK} @${VORLE_DOS_LINK} name ${VORLE_DOS_PROGRAM}
          option map=${PROJECT_BINARY_DIR}/dos/VORLE.MAP file ${VORLE_DOS_FILES}
  DEPENDS ${VORLE_DOS_OBJECTS} ${VORLE_DOS_LINK}
  COMMENT "Linking VORLE.COM with Open Watcom"
  VERBATIM)

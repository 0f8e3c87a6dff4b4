# SPDX-License-Identifier: MIT
# VORLE.COM from g++ -m16: the core and the DOS layer freestanding, with the
# wrappers of services.hpp, the start-up of start.S, and a flat image at
# 0100h from vorle.ld. The code uses 32-bit instructions: it needs a 386.
set(VORLE_DOS_FLAGS
  -m16 -march=i386 -Oz -std=c++17 -ffreestanding -nostdlib ${VORLE_NO_RUNTIME}
  -fno-asynchronous-unwind-tables -fno-pie -fno-stack-protector -fno-threadsafe-statics
  -ffunction-sections -fdata-sections -mpreferred-stack-boundary=2 -mregparm=3
  -fomit-frame-pointer -malign-data=abi -flto
  # Passes that make this code larger for no speed that DOS would notice
  # (each was measured on the whole image, where -Oz alone left it too
  # large).
  -fno-caller-saves -fno-expensive-optimizations -fno-tree-scev-cprop
  -fno-move-loop-invariants -fno-if-conversion -fno-early-inlining -fno-code-hoisting
  -fno-tree-loop-ivcanon -fno-tree-tail-merge
  ${VORLE_WARNINGS} -I${PROJECT_SOURCE_DIR}/src -I${PROJECT_SOURCE_DIR}/platform/dos
  -I${PROJECT_SOURCE_DIR}/platform/dos/gcc)
file(GLOB VORLE_DOS_COMPILER_HEADERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.hpp)
set(VORLE_DOS_OBJECTS)
foreach(source platform/dos/gcc/start.S ${VORLE_CORE_SOURCES} ${VORLE_DOS_SOURCES}
               platform/dos/gcc/runtime.cpp)
  get_filename_component(name ${source} NAME_WE)
  set(object ${PROJECT_BINARY_DIR}/dos/${name}.o)
  vorle_dos_object(${source} ${object} ${CMAKE_CXX_COMPILER} ${VORLE_DOS_FLAGS} -c -o)
  list(APPEND VORLE_DOS_OBJECTS ${object})
endforeach()
set(VORLE_DOS_SCRIPT ${PROJECT_SOURCE_DIR}/platform/dos/gcc/vorle.ld)
add_custom_command(
  OUTPUT ${VORLE_DOS_PROGRAM}
  COMMAND ${CMAKE_CXX_COMPILER} ${VORLE_DOS_FLAGS} -no-pie -Wl,--gc-sections -Wl,-T,${VORLE_DOS_SCRIPT}
          ${VORLE_DOS_OBJECTS} -o ${VORLE_DOS_PROGRAM}
  DEPENDS ${VORLE_DOS_OBJECTS} ${VORLE_DOS_SCRIPT}
  COMMENT "Linking VORLE.COM"
  VERBATIM)

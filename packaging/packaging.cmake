# SPDX-License-Identifier: MIT
# Installing vorle, the Debian package, and the DOS and Windows bundles.
# `cmake --build build --target release` makes all three in build/release.

include(GNUInstallDirs)

set(VORLE_MAINTAINER "The vorle developers <maintainers@vorle-pager.org>"
    CACHE STRING "The Maintainer of the Debian package and its changelog")
set(VORLE_RELEASE_DATE 2026-12-22)

# The same date as the Debian changelog writes it (RFC 2822), with its day
# of the week by Zeller's congruence.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${VORLE_RELEASE_DATE}")
set(year ${CMAKE_MATCH_1})
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
if(month LESS 3)
  math(EXPR month "${month} + 12")
  math(EXPR year "${year} - 1")
endif()
math(EXPR weekday "(${day} + (13 * (${month} + 1)) / 5 + ${year} + ${year} / 4 - ${year} / 100 + ${year} / 400) % 7")
set(weekday_names Sat Sun Mon Tue Wed Thu Fri)
list(GET weekday_names ${weekday} weekday_name)
math(EXPR month_index "${CMAKE_MATCH_2} - 1")
set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET month_names ${month_index} month_name)
set(VORLE_RELEASE_DATE_RFC2822
    "${weekday_name}, ${CMAKE_MATCH_3} ${month_name} ${CMAKE_MATCH_1} 12:00:00 +0000")

# The manual and the changelog as the distribution installs them:
# compressed the most, without a time stamp.
configure_file(man/vorle.1.in ${CMAKE_BINARY_DIR}/vorle.1 @ONLY)
configure_file(packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
configure_file(packaging/debian/copyright ${CMAKE_BINARY_DIR}/packaging/copyright @ONLY)
foreach(file vorle.1 packaging/changelog)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
    COMMAND gzip -9n -c ${CMAKE_BINARY_DIR}/${file} > ${CMAKE_BINARY_DIR}/${file}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/${file})
endforeach()
add_custom_target(vorle_documents ALL
                  DEPENDS ${CMAKE_BINARY_DIR}/vorle.1.gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)

install(TARGETS vorle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/vorle.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(VORLE_DOS_BUILT)
  install(FILES ${CMAKE_BINARY_DIR}/VORLE.COM DESTINATION ${CMAKE_INSTALL_DATADIR}/vorle)
endif()

set(CPACK_PACKAGE_NAME vorle)
set(CPACK_PACKAGE_VENDOR "the vorle developers")
set(CPACK_PACKAGE_CONTACT "${VORLE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console text pager that shows a file one screenful at a time")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "vorle copies a file byte for byte to standard output and stops after
every screenful with a reverse-video prompt: space shows the next
screenful, q or Q ends the display. Keys come from standard input and
everything goes to standard output, so it also pages in scripts with
redirected input and output. It starts at once on huge files and uses
the same small amount of memory whatever the file.
.
The package also holds VORLE.COM, the same pager as a DOS program for
${VORLE_DOS_NEEDS} or later.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)

set(VORLE_RELEASE_DIR ${CMAKE_BINARY_DIR}/release)
# The Debian package: CPack finds the binaries with file, and the
# package's dependencies with dpkg-shlibdeps.
find_program(VORLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VORLE_FILE file)
set(VORLE_RELEASE_MADE)
set(VORLE_RELEASE_LEFT_OUT)
set(VORLE_RELEASE_STEPS)
if(VORLE_DPKG_SHLIBDEPS AND VORLE_FILE)
  list(APPEND VORLE_RELEASE_MADE "the Debian package")
  set(VORLE_RELEASE_STEPS
    COMMAND cpack -G DEB --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -B ${VORLE_RELEASE_DIR}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${VORLE_RELEASE_DIR}/_CPack_Packages
    COMMAND ${CMAKE_COMMAND} -E echo "made the Debian package in ${VORLE_RELEASE_DIR}")
else()
  list(APPEND VORLE_RELEASE_LEFT_OUT
       "the Debian package (it needs dpkg-shlibdeps and file: apt-get install dpkg-dev file)")
endif()

# The bundles. Each lists SOURCE|NAME|KIND as packaging/bundle.cmake takes it.
set(VORLE_BUNDLES)
function(vorle_bundle name platform)
  set(output ${VORLE_RELEASE_DIR}/vorle-${PROJECT_VERSION}-${name}.zip)
  set(sources)
  foreach(item IN LISTS ARGN)
    string(REPLACE "|" ";" fields "${item}")
    list(GET fields 0 source)
    list(APPEND sources ${source})
  endforeach()
  # A list cannot cross the command line as it is: its items go as one word.
  string(REPLACE ";" "^^" items "${ARGN}")
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${output} -DSTAGE=${CMAKE_BINARY_DIR}/bundles/${name}
            -DITEMS=${items} -P ${PROJECT_SOURCE_DIR}/packaging/bundle.cmake
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/packaging/bundle.cmake
    COMMENT "Making vorle-${PROJECT_VERSION}-${name}.zip"
    VERBATIM)
  set(VORLE_BUNDLES ${VORLE_BUNDLES} ${output} PARENT_SCOPE)
  set(VORLE_RELEASE_MADE ${VORLE_RELEASE_MADE} "the ${platform} zip" PARENT_SCOPE)
endfunction()

# Each bundle has the document of its own platform's users.
if(VORLE_DOS_BUILT)
  configure_file(packaging/dos/VORLE.LSM.in ${CMAKE_BINARY_DIR}/packaging/VORLE.LSM @ONLY)
  configure_file(packaging/dos/VORLE.TXT.in ${CMAKE_BINARY_DIR}/packaging/VORLE.TXT @ONLY)
  vorle_bundle(dos DOS
    "${CMAKE_BINARY_DIR}/VORLE.COM|BIN/VORLE.COM|binary"
    "${CMAKE_BINARY_DIR}/packaging/VORLE.TXT|DOC/VORLE/VORLE.TXT|text"
    "${PROJECT_SOURCE_DIR}/LICENSE|DOC/VORLE/LICENSE.TXT|text"
    "${CMAKE_BINARY_DIR}/packaging/VORLE.LSM|APPINFO/VORLE.LSM|text")
endif()
if(VORLE_WINDOWS_BUILT)
  configure_file(packaging/windows/README.txt.in ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY)
  vorle_bundle(win64 Windows
    "${CMAKE_BINARY_DIR}/windows/vorle-stripped.exe|vorle.exe|binary"
    "${CMAKE_BINARY_DIR}/packaging/README.txt|README.txt|text"
    "${PROJECT_SOURCE_DIR}/LICENSE|LICENSE.txt|text")
endif()

# What the release will make, said at configure time, so that a missing
# tool does not leave a part out unseen.
foreach(bundle DOS Windows)
  string(TOUPPER ${bundle} option)
  if(NOT VORLE_${option}_BUILT)
    set(why "the build makes no ${bundle} program")
    if(VORLE_${option}_TURNED_OFF)
      set(why "VORLE_${option} is OFF")
    endif()
    list(APPEND VORLE_RELEASE_LEFT_OUT "the ${bundle} zip (${why})")
  endif()
endforeach()
if(VORLE_RELEASE_MADE)
  string(REPLACE ";" ", " made "${VORLE_RELEASE_MADE}")
  message(STATUS "The release target makes ${made}")
else()
  message(STATUS "The release target makes nothing")
endif()
if(VORLE_RELEASE_LEFT_OUT)
  string(REPLACE ";" ", " left_out "${VORLE_RELEASE_LEFT_OUT}")
  message(STATUS "The release target leaves out ${left_out}")
endif()
foreach(bundle ${VORLE_BUNDLES})
  list(APPEND VORLE_RELEASE_STEPS COMMAND ${CMAKE_COMMAND} -E echo "made ${bundle}")
endforeach()

add_custom_target(release
  ${VORLE_RELEASE_STEPS}
  DEPENDS ${VORLE_BUNDLES} vorle vorle_documents
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making the release in ${VORLE_RELEASE_DIR}")

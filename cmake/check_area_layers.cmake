# Fails when an area (a folder of AREA_DIR) includes a header of an area above
# it. LAYERS names the areas in order, lowest first, separated by commas; each
# may include only itself and the areas before it. An include counts only when
# the file it names exists under AREA_DIR, so that a header of another folder
# on the include path (such as the core's "common/settings.h" seen from the
# app) is no area of this one. Files directly in AREA_DIR are no area.
# Run: cmake -DAREA_DIR=<folder> -DLAYERS=<a,b,c> -P check_area_layers.cmake
if(NOT AREA_DIR OR NOT LAYERS)
  message(FATAL_ERROR "Usage: cmake -DAREA_DIR=<folder> -DLAYERS=<lowest,...,highest> -P check_area_layers.cmake")
endif()
string(REPLACE "," ";" order "${LAYERS}")

file(GLOB AREA_DIRS LIST_DIRECTORIES true RELATIVE ${AREA_DIR} ${AREA_DIR}/*)
set(problems "")
foreach(area IN LISTS AREA_DIRS)
  if(NOT IS_DIRECTORY ${AREA_DIR}/${area})
    continue()
  endif()
  file(GLOB_RECURSE sources ${AREA_DIR}/${area}/*.h ${AREA_DIR}/${area}/*.cpp)
  if(NOT sources)
    continue()
  endif()
  list(FIND order ${area} own)
  if(own EQUAL -1)
    string(APPEND problems "  ${area}/ has no place in the order: add it to LAYERS\n")
    continue()
  endif()
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"[a-z_]+/[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" path "${line}")
      if(NOT EXISTS ${AREA_DIR}/${path})
        continue()
      endif()
      string(REGEX REPLACE "/.*" "" used "${path}")
      list(FIND order ${used} rank)
      if(rank GREATER own)
        file(RELATIVE_PATH shown ${AREA_DIR} ${source})
        string(APPEND problems "  ${shown}: ${line} (${used} is above ${area})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Areas of ${AREA_DIR} include areas above them:\n${problems}")
endif()

# Fails when a core area includes a header of an area above it. The areas in
# order, lowest first; each may include only itself and the areas before it.
# Run: cmake -DCORE_DIR=<src/core> -P check_layers.cmake
set(LAYERS common dictionary comm configdoc device terminal transfer equations translation reports carddb
           controllerfiles)

file(GLOB AREA_DIRS LIST_DIRECTORIES true RELATIVE ${CORE_DIR} ${CORE_DIR}/*)
set(problems "")
foreach(area IN LISTS AREA_DIRS)
  if(NOT IS_DIRECTORY ${CORE_DIR}/${area})
    continue()
  endif()
  list(FIND LAYERS ${area} own)
  if(own EQUAL -1)
    string(APPEND problems "  ${area}/ has no place in the order: add it to LAYERS in cmake/check_layers.cmake\n")
    continue()
  endif()
  file(GLOB_RECURSE sources ${CORE_DIR}/${area}/*.h ${CORE_DIR}/${area}/*.cpp)
  foreach(source IN LISTS sources)
    file(STRINGS ${source} includes REGEX "^#include \"[a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z]+)/.*" "\\1" used "${line}")
      list(FIND LAYERS ${used} rank)
      if(rank GREATER own)
        file(RELATIVE_PATH shown ${CORE_DIR} ${source})
        string(APPEND problems "  ${shown}: ${line} (${used} is above ${area})\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Core areas include areas above them:\n${problems}")
endif()

# Models know nothing of transport: a header of a document area, other than
# the area's transfer headers (*transfer.h), includes no transfer, link or
# configuration-document header (a file result is common/fileresult.h).
set(MODEL_AREAS equations translation reports carddb)
set(TRANSPORT_INCLUDE "^#include \"((transfer|comm|device)/|configdoc/(corvanedoc|datafile|documentlink)\\.h)")
set(model_problems "")
foreach(area IN LISTS MODEL_AREAS)
  file(GLOB headers ${CORE_DIR}/${area}/*.h)
  foreach(header IN LISTS headers)
    if(header MATCHES "transfer\\.h$")
      continue()
    endif()
    file(STRINGS ${header} includes REGEX "${TRANSPORT_INCLUDE}")
    foreach(line IN LISTS includes)
      file(RELATIVE_PATH shown ${CORE_DIR} ${header})
      string(APPEND model_problems "  ${shown}: ${line}\n")
    endforeach()
  endforeach()
endforeach()

if(model_problems)
  message(FATAL_ERROR "Model headers include transport (move it to the area's *transfer.h):\n${model_problems}")
endif()

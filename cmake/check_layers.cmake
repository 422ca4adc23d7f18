# The core's rules of structure. Its areas in order, lowest first: each may
# include only itself and the areas before it (check_area_layers.cmake). And
# its models know nothing of transport (below).
# Run: cmake -DCORE_DIR=<src/core> -P check_layers.cmake
set(AREA_DIR ${CORE_DIR})
set(LAYERS "common,dictionary,comm,configdoc,device,terminal,transfer,equations,translation,reports,carddb,controllerfiles")
include(${CMAKE_CURRENT_LIST_DIR}/check_area_layers.cmake)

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

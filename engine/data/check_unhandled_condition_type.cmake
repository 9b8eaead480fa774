# Run by ctest: writes the condition types with one more, makes the header of
# them, and compiles every engine source that switches over the types against
# it. Each must fail, naming the added type at its switch; anything else the
# compiler says fails the check. Arguments: SOURCE_DIR (the repository),
# GENERATED (the build's generated headers), WORK (a scratch folder), CXX.
include(${SOURCE_DIR}/engine/data/generate_headers.cmake)

file(READ "${KORVEL_CONDITION_TYPES_JSON}" json)
string(JSON count LENGTH "${json}" types)
string(JSON json SET "${json}" types ${count} "{\"word\": \"radiative\", \"enumerator\": \"Radiative\"}")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/condition_types.json" "${json}")
korvel_generate_condition_types("${WORK}/condition_types.json" "${WORK}/include/korvel/engine/model/condition_types.hpp")

file(GLOB_RECURSE sources "${SOURCE_DIR}/engine/src/*.cpp")
set(sites "")
foreach(source IN LISTS sources)
  file(READ "${source}" text)
  if(text MATCHES "case ConditionType::")
    list(APPEND sites "${source}")
  endif()
endforeach()
if(NOT sites)
  message(FATAL_ERROR "no engine source switches over ConditionType")
endif()

foreach(source IN LISTS sites)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -E env LC_ALL=C "${CXX}" -std=c++20 -fsyntax-only -Werror=switch "-I${WORK}/include" "-I${GENERATED}"
            "-I${SOURCE_DIR}/engine/include" "-I${SOURCE_DIR}/engine/src" "${source}"
    RESULT_VARIABLE result
    ERROR_VARIABLE output
    OUTPUT_VARIABLE output)
  if(result EQUAL 0)
    message(FATAL_ERROR "${source} compiles with a condition type it does not handle")
  endif()
  string(REGEX MATCHALL "error: [^\n]*" errors "${output}")
  foreach(error IN LISTS errors)
    if(NOT error MATCHES "'Radiative' not handled in switch")
      message(FATAL_ERROR "${source} fails for another reason:\n${output}")
    endif()
  endforeach()
  message(STATUS "${source}: ${errors}")
endforeach()

# Runs the include check on a small tree and holds what it says against the
# tree's "expect" file: each "+ <regex>" line must match the check's output,
# no "- <regex>" line may, and the check fails when a "+" line is there.
#   cmake -DROOT=<tree> -DCHECK=<check_layers.cmake> -P expect_check.cmake

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -DALLOW=${ROOT}/layers.allow -P ${CHECK}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
string(APPEND out "${err}")
file(STRINGS "${ROOT}/expect" rows REGEX "^[+-] ")
set(wrong "")
set(expects_failure FALSE)
foreach(row IN LISTS rows)
  string(SUBSTRING "${row}" 0 1 sign)
  string(SUBSTRING "${row}" 2 -1 pattern)
  string(REGEX MATCH "${pattern}" hit "${out}")
  if(sign STREQUAL "+")
    set(expects_failure TRUE)
    if(hit STREQUAL "")
      string(APPEND wrong "not said: ${pattern}\n")
    endif()
  elseif(NOT hit STREQUAL "")
    string(APPEND wrong "said, but should not be: ${hit}\n")
  endif()
endforeach()
if(expects_failure AND rc EQUAL 0)
  string(APPEND wrong "the check passed\n")
endif()
if(NOT wrong STREQUAL "")
  message(FATAL_ERROR "${wrong}--- the check said:\n${out}")
endif()
message(STATUS "the include check said what ${ROOT}/expect expects")

# A game-card save survives the end of the program: runs the savemem guest program twice
# through the headless runner with one fresh battery folder. The first run must find blank
# save memory and write it, the second must read back what the first wrote.
# cmake -DRUNNER=<vexlora-headless> -DIMAGE=<savemem.nds> -DWORK=<scratch folder> -P save_persists.cmake
foreach(var RUNNER IMAGE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "save_persists.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
get_filename_component(game ${IMAGE} NAME_WE)
set(save ${WORK}/${game}.vlv)

function(run_once label expect)
  execute_process(COMMAND ${RUNNER} ${IMAGE} --until-poweroff --frames 1200 --battery-dir ${WORK}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  message("--- ${label} (exit ${rc}) ---\n${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${label}: the runner exited with ${rc}")
  endif()
  if(NOT out MATCHES "savemem: ${expect}")
    message(FATAL_ERROR "${label}: the program did not report \"savemem: ${expect}\"")
  endif()
endfunction()

run_once("run 1" "blank")
if(NOT EXISTS ${save})
  message(FATAL_ERROR "run 1 left no save file at ${save}")
endif()
file(SIZE ${save} size1)
run_once("run 2" "found")
file(SIZE ${save} size2)
if(NOT size1 EQUAL size2)
  message(FATAL_ERROR "the save file changed size between runs (${size1} -> ${size2})")
endif()
file(REMOVE_RECURSE ${WORK})

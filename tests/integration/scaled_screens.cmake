# The resolution multiplier through the headless runner: the sprites2d program renders the same
# native picture at 1x and 2x (equal screen hashes), the 2x screenshot is 512x768 (both screens),
# and a multiplier beyond 16 is refused.
# cmake -DRUNNER=<vexlora-headless> -DIMAGE=<sprites2d.nds> -DWORK=<scratch folder> -P scaled_screens.cmake
foreach(var RUNNER IMAGE WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "scaled_screens.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(run_at scale outvar)
  execute_process(COMMAND ${RUNNER} ${IMAGE} --frames 6 --hash --gpu-resolution-multiplier ${scale}
                          --screenshot ${WORK}/${scale}x.png
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${scale}x: the runner exited with ${rc}\n${out}${err}")
  endif()
  string(REGEX MATCH "screens-hash: [0-9a-f]+" hash "${out}")
  if(NOT hash)
    message(FATAL_ERROR "${scale}x: no screens hash in\n${out}")
  endif()
  set(${outvar} ${hash} PARENT_SCOPE)
endfunction()

run_at(1 hash1)
run_at(2 hash2)
if(NOT hash1 STREQUAL hash2)
  message(FATAL_ERROR "the native picture differs: 1x ${hash1}, 2x ${hash2}")
endif()
# PNG header: width and height are the big-endian words at bytes 16 and 20.
file(READ ${WORK}/2x.png header LIMIT 24 HEX)
string(SUBSTRING "${header}" 32 16 size)
if(NOT size STREQUAL "0000020000000300")
  message(FATAL_ERROR "the 2x screenshot is not 512x768 (IHDR size ${size})")
endif()
execute_process(COMMAND ${RUNNER} ${IMAGE} --frames 1 --gpu-resolution-multiplier 17
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(rc EQUAL 0)
  message(FATAL_ERROR "multiplier 17 was accepted")
endif()
message("1x and 2x: ${hash1}; 2x screenshot 512x768; 17 refused (exit ${rc})")

# Runs the two reference generators; fails loudly when node or the npm packages are missing.
file(MAKE_DIRECTORY ${OUT})
foreach(script adhan_reference float32_reference high_latitude_reference)
  execute_process(
    COMMAND ${NODE} ${SCRIPTS}/${script}.mjs ${OUT}/${script}.json
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${script}.mjs failed (${result}); run `npm ci` at the top of the repository")
  endif()
endforeach()

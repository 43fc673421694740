# Runs record_sample on the CSV and compares its file with the committed one.
execute_process(COMMAND ${EMULATOR} ${RECORD} ${CSV} sample_check RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "record_sample failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
    message(FATAL_ERROR "the recorded sample flight differs from ${EXPECTED}")
endif()

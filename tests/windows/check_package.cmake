# The release ZIP as a user unpacks it: the executable beside two empty data
# files, and a first start in that folder that asks for the location of
# httpd.conf and stores it.
#   cmake -DCPACK_CONFIG=... -DWORK=... -DEMULATOR=wine-run|PREFIX -P check_package.cmake
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/unpacked ${WORK}/conf)
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} --config ${CPACK_CONFIG} -B ${WORK}/package
                RESULT_VARIABLE failed OUTPUT_VARIABLE log ERROR_VARIABLE log)
if(failed)
    message(FATAL_ERROR "cpack failed: ${log}")
endif()
file(GLOB zip ${WORK}/package/*.zip)
list(LENGTH zip zips)
if(NOT zips EQUAL 1)
    message(FATAL_ERROR "expected one ZIP, found: ${zip}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${zip} WORKING_DIRECTORY ${WORK}/unpacked)

file(GLOB_RECURSE entries RELATIVE ${WORK}/unpacked ${WORK}/unpacked/*)
list(SORT entries)
file(GLOB folder ${WORK}/unpacked/*)
get_filename_component(name ${folder} NAME)
set(expected ${name}/data/httpd.cfg ${name}/data/projects.cfg ${name}/docroot-switch.exe)
if(NOT entries STREQUAL expected)
    message(FATAL_ERROR "unexpected content: ${entries}")
endif()
foreach(data httpd.cfg projects.cfg)
    file(SIZE ${folder}/data/${data} size)
    if(NOT size EQUAL 0)
        message(FATAL_ERROR "data/${data} is not empty")
    endif()
endforeach()

file(WRITE ${WORK}/conf/httpd.conf "DocumentRoot \"c:/wamp/www/\"\n<Directory \"c:/wamp/www/\">\n</Directory>\n")
string(REPLACE "/" "\\" conf "Z:${WORK}/conf/httpd.conf")
file(WRITE ${WORK}/input.txt "${conf}\n5\n")
string(REPLACE "|" ";" emulator "${EMULATOR}")
execute_process(COMMAND ${emulator} docroot-switch.exe WORKING_DIRECTORY ${folder}
                INPUT_FILE ${WORK}/input.txt OUTPUT_VARIABLE output RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}: ${output}")
endif()
string(FIND "${output}" "HTTPD File Location Changed!" changed)
if(changed EQUAL -1)
    message(FATAL_ERROR "the location was not taken: ${output}")
endif()
# Compared byte for byte: the line ends in CR LF.
file(READ ${folder}/data/httpd.cfg stored HEX)
string(HEX "${conf}\r\n" expected)
if(NOT stored STREQUAL expected)
    message(FATAL_ERROR "data/httpd.cfg holds ${stored}, not ${expected}")
endif()

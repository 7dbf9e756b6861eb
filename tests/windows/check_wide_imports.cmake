# Paths reach Windows in UTF-16, whatever the machine's code pages: the
# executable imports the wide file and process functions, and none of their
# "A" forms, which would take paths in the ANSI code page, 260 characters at
# most.
#   cmake -DOBJDUMP=... -DEXE=... -P check_wide_imports.cmake
cmake_minimum_required(VERSION 3.25)

set(PATH_FUNCTIONS CreateFile DeleteFile MoveFileEx ReplaceFile GetFileAttributes GetFullPathName CreateProcess)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE}")
endif()
foreach(function IN LISTS PATH_FUNCTIONS)
    if(headers MATCHES "[ \t]${function}A\n")
        message(FATAL_ERROR "${EXE} imports ${function}A")
    endif()
    if(NOT headers MATCHES "[ \t]${function}W\n")
        message(FATAL_ERROR "${EXE} does not import ${function}W")
    endif()
    message(STATUS "imports ${function}W only")
endforeach()
foreach(function ReadConsoleW WriteConsoleW _wopen)
    if(NOT headers MATCHES "[ \t]${function}\n")
        message(FATAL_ERROR "${EXE} does not import ${function}")
    endif()
endforeach()

# The executable must run from the unpacked ZIP alone: it may import only
# DLLs that every Windows installation has.
#   cmake -DOBJDUMP=... -DEXE=... -P check_imports.cmake
cmake_minimum_required(VERSION 3.25)

set(SYSTEM_DLLS KERNEL32.dll msvcrt.dll ADVAPI32.dll)
execute_process(COMMAND ${OBJDUMP} -p ${EXE} OUTPUT_VARIABLE headers RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} cannot read ${EXE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
    message(FATAL_ERROR "no imports found in ${EXE}")
endif()
foreach(import IN LISTS imports)
    string(REPLACE "DLL Name: " "" dll "${import}")
    if(NOT dll IN_LIST SYSTEM_DLLS)
        message(FATAL_ERROR "${EXE} imports ${dll}, which would have to ship beside it")
    endif()
    message(STATUS "imports ${dll}")
endforeach()

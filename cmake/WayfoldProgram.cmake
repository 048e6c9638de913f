# The programs, each from its entry point and the layers it links:
#   wayfold_program(NAME [WIN32] SOURCES ... LINKS ... [OPTIONS ...]
#                   [PORTABLE_DEFINITIONS ...] [INSTALLED_DEFINITIONS ...])
# Each program comes in two flavours from the same tree: the portable one,
# which keeps its settings beside itself where that folder can be written, and
# the installed one (in installed/), which keeps them only in the user's own
# folder. Only the entry point differs. With WAYFOLD_TESTS a third, portable
# one in test_seams/ takes the stand-ins that the tests ask for (never shipped).
function(wayfold_program target)
    cmake_parse_arguments(PROGRAM "WIN32" "" "SOURCES;LINKS;OPTIONS;PORTABLE_DEFINITIONS;INSTALLED_DEFINITIONS"
                          ${ARGN})
    set(flavours portable installed)
    if(WAYFOLD_TESTS)
        list(APPEND flavours test_seams)
    endif()
    foreach(flavour IN LISTS flavours)
        set(seams app/program_seams_none.cpp)
        set(definitions ${PROGRAM_PORTABLE_DEFINITIONS})
        if(flavour STREQUAL portable)
            set(name ${target})
            set(beside true)
        elseif(flavour STREQUAL installed)
            set(name ${target}_installed)
            set(beside false)
            set(definitions ${PROGRAM_INSTALLED_DEFINITIONS})
        else()
            set(name ${target}_test_seams)
            set(beside true)
            set(seams tests/seams/program_seams.cpp)
        endif()
        if(PROGRAM_WIN32)
            add_executable(${name} WIN32 ${PROGRAM_SOURCES} ${seams})
        else()
            add_executable(${name} ${PROGRAM_SOURCES} ${seams})
        endif()
        target_link_libraries(${name} PRIVATE ${PROGRAM_LINKS})
        target_link_options(${name} PRIVATE ${PROGRAM_OPTIONS})
        target_compile_definitions(${name} PRIVATE WAYFOLD_SETTINGS_BESIDE_PROGRAM=${beside} ${definitions})
        set_target_properties(${name} PROPERTIES OUTPUT_NAME ${target})
        if(NOT flavour STREQUAL portable)
            set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${flavour})
        endif()
    endforeach()
endfunction()

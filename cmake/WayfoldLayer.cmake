# One static library per layer of the program. A layer links only the layers
# below it, and building its target first checks that its files include no
# header but its own and those of the layers it links, no toolkit header
# unless it is that toolkit's window, and no operating system's header outside
# the files of that system (see CheckLayerIncludes.cmake): a wrong include
# fails the build of that layer.
#
#   wayfold_layer(NAME SOURCES ... HEADERS ... [LINKS lower layers...]
#                 [TOOLKIT qt|win32] [ENTRY entry points checked with the layer...]
#                 [SYSTEM_HEADERS a library's headers that the layer alone may include...])
#   wayfold_check_entry(FILE LINKS layer)   an entry point on top of `layer`

set_property(GLOBAL PROPERTY WAYFOLD_CORE_SOURCES "")

function(wayfold_include_check name files visible toolkit system_headers)
    set(rules ${CMAKE_CURRENT_BINARY_DIR}/layers/${name}.cmake)
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/layers/${name}.checked)
    file(WRITE ${rules}
        "set(LAYER ${name})\nset(ROOT \"${PROJECT_SOURCE_DIR}\")\nset(FILES \"${files}\")\n"
        "set(VISIBLE \"${visible}\")\nset(TOOLKIT \"${toolkit}\")\nset(STAMP \"${stamp}\")\n"
        "set(SYSTEM_HEADERS \"${system_headers}\")\n")
    add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_COMMAND} -DRULES=${rules} -P ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
        DEPENDS ${files} ${rules} ${PROJECT_SOURCE_DIR}/cmake/CheckLayerIncludes.cmake
        COMMENT "Checking the includes of ${name}")
    add_custom_target(${name}_includes DEPENDS ${stamp})
endfunction()

function(wayfold_layer name)
    cmake_parse_arguments(LAYER "" "TOOLKIT" "SOURCES;HEADERS;LINKS;ENTRY;SYSTEM_HEADERS" ${ARGN})
    add_library(${name} STATIC ${LAYER_SOURCES} ${LAYER_HEADERS})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${LAYER_LINKS})

    set(visible ${LAYER_HEADERS})
    foreach(lower IN LISTS LAYER_LINKS)
        get_target_property(lower_headers ${lower} WAYFOLD_VISIBLE_HEADERS)
        list(APPEND visible ${lower_headers})
    endforeach()
    list(REMOVE_DUPLICATES visible)
    set_target_properties(${name} PROPERTIES WAYFOLD_VISIBLE_HEADERS "${visible}" WAYFOLD_TOOLKIT "${LAYER_TOOLKIT}")

    if(NOT LAYER_TOOLKIT)
        foreach(source IN LISTS LAYER_SOURCES)
            set_property(GLOBAL APPEND PROPERTY WAYFOLD_CORE_SOURCES ${PROJECT_SOURCE_DIR}/${source})
        endforeach()
    endif()

    set(files "")
    foreach(file IN LISTS LAYER_SOURCES LAYER_HEADERS LAYER_ENTRY)
        list(APPEND files ${PROJECT_SOURCE_DIR}/${file})
    endforeach()
    wayfold_include_check(${name} "${files}" "${visible}" "${LAYER_TOOLKIT}" "${LAYER_SYSTEM_HEADERS}")
    add_dependencies(${name} ${name}_includes)
endfunction()

function(wayfold_check_entry file)
    cmake_parse_arguments(ENTRY "" "LINKS" "" ${ARGN})
    get_target_property(visible ${ENTRY_LINKS} WAYFOLD_VISIBLE_HEADERS)
    get_target_property(toolkit ${ENTRY_LINKS} WAYFOLD_TOOLKIT)
    string(MAKE_C_IDENTIFIER ${file} name)
    wayfold_include_check(entry_${name} "${PROJECT_SOURCE_DIR}/${file}" "${visible}" "${toolkit}" "")
    add_dependencies(${ENTRY_LINKS} entry_${name}_includes)
endfunction()

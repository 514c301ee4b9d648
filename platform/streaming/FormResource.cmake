# add_form_resource(<target> <file.dfm> <ClassName>)
#
# Compiles the form resource into <target>: a generated source registers the file's text
# under the form class's name, from a static object. Give it the target that holds the
# form class's own sources (an executable, or an OBJECT library): in a static library the
# generated object could be left out by the linker, and the form would find no resource.
set(_FORM_RESOURCE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedFormResource.cmake CACHE INTERNAL "")

function(add_form_resource target file class_name)
    get_filename_component(source ${file} ABSOLUTE)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/form_resources/${class_name}.dfm.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${source} -DOUTPUT=${output} -DCLASS_NAME=${class_name}
                -P ${_FORM_RESOURCE_SCRIPT}
        DEPENDS ${source} ${_FORM_RESOURCE_SCRIPT}
        COMMENT "Form resource ${class_name} from ${file}"
        VERBATIM)
    target_sources(${target} PRIVATE ${output})
endfunction()

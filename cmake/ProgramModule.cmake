# The program's own modules: shared libraries it loads on first use, so that what they link
# (OpenCV, GStreamer, qpdf) is not loaded at its start. Built into a folder of the build tree, from
# which the build's programs and tests load them, and installed into the program's private
# library folder, from which the installed program does.
include_guard(GLOBAL)

# scanner_add_program_module(<module> OUTPUT_DIRECTORY <dir> SOURCES <file>...
#                            [SYSTEM_INCLUDES <dir>...] [LIBRARIES <library>...])
# A module wrapping other libraries behind a few C entries: only the entries it marks
# visible are exported. <dir> lies below the current folder's build folder; the headers of
# SYSTEM_INCLUDES are the wrapped libraries', whose warnings are not ours.
function(scanner_add_program_module module)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "OUTPUT_DIRECTORY" "SOURCES;SYSTEM_INCLUDES;LIBRARIES")
  add_library(${module} MODULE ${arg_SOURCES})
  set_target_properties(${module} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${arg_OUTPUT_DIRECTORY})
  target_include_directories(${module} SYSTEM PRIVATE ${arg_SYSTEM_INCLUDES})
  target_link_libraries(${module} PRIVATE ${arg_LIBRARIES})
  install(TARGETS ${module} LIBRARY DESTINATION ${SCANNER_PRIVATE_LIBDIR})
endfunction()

# scanner_loads_program_module(<target> <module> <prefix>)
# Tells <target>'s sources where <module> lies: <prefix>_BUILD_PATH in the build tree and
# <prefix>_FROM_PROGRAM once installed, relative to the program's folder
# (platform::ProgramModulePath chooses); and builds the module before <target>.
function(scanner_loads_program_module target module prefix)
  target_compile_definitions(${target} PRIVATE
    ${prefix}_BUILD_PATH="$<TARGET_FILE:${module}>"
    ${prefix}_FROM_PROGRAM="${SCANNER_MODULES_FROM_PROGRAM}/$<TARGET_FILE_NAME:${module}>")
  add_dependencies(${target} ${module})
endfunction()

# Assets compiled into the framework, made from their source files by the
# tools at build time (nothing generated is kept in the repository).
# Debian's own interpreter: the python3-* packages the tools use are installed
# for it, whatever other python3 comes first on the PATH.
find_program(VELLMARA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(VELLMARA_GENERATED_SOURCES ${CMAKE_BINARY_DIR}/generated_sources)

# Runs tools/<tool> with the output file as its argument and compiles the
# output into the framework. Further arguments are files the output depends on.
function(vellmara_generated_source output tool comment)
  set(path ${VELLMARA_GENERATED_SOURCES}/${output})
  add_custom_command(
    OUTPUT ${path}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VELLMARA_GENERATED_SOURCES}
    COMMAND ${VELLMARA_PYTHON} ${PROJECT_SOURCE_DIR}/tools/${tool} ${path}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/${tool} ${ARGN}
    COMMENT ${comment}
    VERBATIM)
  target_sources(grellwick PRIVATE ${path})
endfunction()

vellmara_generated_source(gwi_built_in_font_data.cpp embed_built_in_font.py "Embedding the built-in font"
  ${PROJECT_SOURCE_DIR}/tools/built_in_font/DejaVuSans-Bold.ttf)
vellmara_generated_source(gwi_splash_logo.cpp make_splash_logo.py "Drawing the splash logo")

# Assets compiled into the framework, made from their source files by the
# tools at build time (nothing generated is kept in the repository).
# Debian's own interpreter: the python3-* packages the tools use are installed
# for it, whatever other python3 comes first on the PATH.
find_program(VELLMARA_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
set(VELLMARA_GENERATED_SOURCES ${CMAKE_BINARY_DIR}/generated_sources)

add_custom_command(
  OUTPUT ${VELLMARA_GENERATED_SOURCES}/gwi_built_in_font_data.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELLMARA_GENERATED_SOURCES}
  COMMAND ${VELLMARA_PYTHON} ${PROJECT_SOURCE_DIR}/tools/embed_built_in_font.py
    ${VELLMARA_GENERATED_SOURCES}/gwi_built_in_font_data.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/embed_built_in_font.py
    ${PROJECT_SOURCE_DIR}/tools/built_in_font/DejaVuSans-Bold.ttf
  COMMENT "Embedding the built-in font"
  VERBATIM)

add_custom_command(
  OUTPUT ${VELLMARA_GENERATED_SOURCES}/gwi_splash_logo.cpp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELLMARA_GENERATED_SOURCES}
  COMMAND ${VELLMARA_PYTHON} ${PROJECT_SOURCE_DIR}/tools/make_splash_logo.py
    ${VELLMARA_GENERATED_SOURCES}/gwi_splash_logo.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/tools/make_splash_logo.py
  COMMENT "Drawing the splash logo"
  VERBATIM)

target_sources(grellwick PRIVATE
  ${VELLMARA_GENERATED_SOURCES}/gwi_built_in_font_data.cpp
  ${VELLMARA_GENERATED_SOURCES}/gwi_splash_logo.cpp)

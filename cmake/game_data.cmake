# The game's data folder, made by tools/game_data/make_data.py into
# <build folder>/data. The programs are written to the build folder itself,
# so the game and its "data/" sit side by side and the game runs from there
# (scripts/play.sh). Tests find the folder through VELLMARA_DATA_FOLDER.
set(VELLMARA_DATA_FOLDER ${CMAKE_BINARY_DIR}/data)
file(GLOB VELLMARA_DATA_TOOLS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/game_data/*.py)

add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/game_data.stamp
  COMMAND ${VELLMARA_PYTHON} ${PROJECT_SOURCE_DIR}/tools/game_data/make_data.py ${VELLMARA_DATA_FOLDER}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/game_data.stamp
  DEPENDS ${VELLMARA_DATA_TOOLS} ${PROJECT_SOURCE_DIR}/tools/built_in_font/DejaVuSans-Bold.ttf
  COMMENT "Making the game's data folder"
  VERBATIM)
add_custom_target(game_data ALL DEPENDS ${CMAKE_BINARY_DIR}/game_data.stamp)

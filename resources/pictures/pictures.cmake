# The program's pictures: resources/pictures/mkpictures.py draws them into the folder BMP\
# beside the programs (bin/BMP), where the controls load them by name. Target `pictures`, part
# of every build.
find_program(BANCOS_PYTHON3 NAMES python3 HINTS /usr/bin REQUIRED)
set(pictures_script ${CMAKE_SOURCE_DIR}/resources/pictures/mkpictures.py)
set(pictures_dir ${CMAKE_BINARY_DIR}/bin/BMP)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pictures_script})
execute_process(COMMAND ${BANCOS_PYTHON3} ${pictures_script} --list
                OUTPUT_VARIABLE pictures_names OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
string(REPLACE "\n" ";" pictures_names "${pictures_names}")
list(TRANSFORM pictures_names PREPEND ${pictures_dir}/ OUTPUT_VARIABLE pictures_files)
add_custom_command(OUTPUT ${pictures_files}
                   COMMAND ${BANCOS_PYTHON3} ${pictures_script} ${pictures_dir}
                   DEPENDS ${pictures_script}
                   COMMENT "Drawing the program's pictures into bin/BMP"
                   VERBATIM)
add_custom_target(pictures ALL DEPENDS ${pictures_files})

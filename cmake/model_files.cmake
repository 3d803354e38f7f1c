# The files made from the model description: the Auxiliary files beside the program, and synthetic databases in
# databases/<size>/. The large database is made on request only (target database_large).
file(GLOB_RECURSE model_sources CONFIGURE_DEPENDS model/*.txt tools/yarvmodel/*.py tools/header_array/*.py)
file(GLOB auxiliary_sources CONFIGURE_DEPENDS tools/write_auxiliary_files.py tools/auxiliary/*.py)
file(GLOB database_sources CONFIGURE_DEPENDS tools/make_database.py tools/database/*.py)

set(auxiliary_stem ${PROJECT_BINARY_DIR}/yarv)
add_custom_command(
  OUTPUT ${auxiliary_stem}.axs ${auxiliary_stem}.axt
  COMMAND Python3::Interpreter -B ${PROJECT_SOURCE_DIR}/tools/write_auxiliary_files.py ${auxiliary_stem}
  DEPENDS ${model_sources} ${auxiliary_sources}
  COMMENT "Writing the Auxiliary files"
  VERBATIM)
add_custom_target(auxiliary_files DEPENDS ${auxiliary_stem}.axs ${auxiliary_stem}.axt)

foreach(size IN ITEMS tiny small medium large)
  set(directory ${PROJECT_BINARY_DIR}/databases/${size})
  set(outputs ${directory}/sets.har ${directory}/data.har ${directory}/parameters.har)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND Python3::Interpreter -B ${PROJECT_SOURCE_DIR}/tools/make_database.py ${size} ${directory}
    DEPENDS ${model_sources} ${database_sources}
    COMMENT "Making the ${size} database"
    VERBATIM)
  add_custom_target(database_${size} DEPENDS ${outputs})
endforeach()

add_custom_target(model_files ALL)
add_dependencies(model_files auxiliary_files database_tiny database_small database_medium)

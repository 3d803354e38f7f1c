# The build stops when a file of generated/ no longer matches the model description, so that a stale one can
# never be compiled. The generator itself says which files it writes; those it checks.
file(GLOB_RECURSE generator_sources CONFIGURE_DEPENDS model/*.txt tools/generate_code.py tools/codegen/*.py
                                                      tools/yarvmodel/*.py)
file(GLOB_RECURSE generated_sources CONFIGURE_DEPENDS generated/*)
set(generated_stamp ${PROJECT_BINARY_DIR}/generated_matches_model.stamp)
add_custom_command(
  OUTPUT ${generated_stamp}
  COMMAND Python3::Interpreter -B ${PROJECT_SOURCE_DIR}/tools/generate_code.py --check --stamp ${generated_stamp}
  DEPENDS ${generator_sources} ${generated_sources}
  COMMENT "Checking that generated/ matches the model description"
  VERBATIM)
add_custom_target(generated_check DEPENDS ${generated_stamp})
add_dependencies(yarv_generated generated_check)

# One static library per subsystem folder, lowest layer first. A folder may use only those before it
# (tests/project/test_layers.py reads this list).
set(YARV_LAYERS
    frame manref files cmdfile textio exprs modeldesc extra statements modelrun generated
    lu solve closure datafiles multistep driver)

# In the sanitizer build (a Debug build) the program's own code is compiled with -O1, as the sanitizers expect of
# code that runs for long: unoptimised, every access to an element of an array is a call of its own, and the runs
# of the program in the tests take three to five times as long (a tariff cut on the tiny database 1.5 s against
# 0.5 s, on the medium one 24 s against 4.7 s). The tests' own code stays unoptimised: optimised, it compiles three
# times slower.
function(yarv_sanitized_program_code target)
  if(YARV_SANITIZE)
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

set(layers_below "")
foreach(layer IN LISTS YARV_LAYERS)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${layer}/*.cpp)
  list(REMOVE_ITEM sources ${PROJECT_SOURCE_DIR}/driver/main.cpp)
  if(sources)
    add_library(yarv_${layer} STATIC ${sources})
    target_link_libraries(yarv_${layer} PUBLIC ${layers_below})
    set_target_properties(yarv_${layer} PROPERTIES OPTIMIZE_DEPENDENCIES ON)
    yarv_sanitized_program_code(yarv_${layer})
    # Only the driver calls the model's own code, so that the layers between link with another model's as well.
    # The hand-written frame of that code walks the tables that the generated code defines, so it goes with it.
    if(NOT layer MATCHES "^(modelrun|generated)$")
      list(PREPEND layers_below yarv_${layer})
    endif()
  endif()
endforeach()
target_link_libraries(yarv_generated PUBLIC yarv_modelrun)
target_link_libraries(yarv_driver PUBLIC yarv_generated)

target_link_libraries(yarv_frame PRIVATE OpenMP::OpenMP_CXX)

# Whom the internal-error box asks the user to notify.
set(YARV_FIRST_SUPPLIER "the Yarv solver team" CACHE STRING "First supplier of the code")
set(YARV_SECOND_SUPPLIER "your local support" CACHE STRING "Second supplier of the code")
set(YARV_SUPPORT_EMAIL "support@morvane.example" CACHE STRING "Address for reports of internal errors")
target_compile_definitions(yarv_frame PRIVATE
  YARV_FIRST_SUPPLIER="${YARV_FIRST_SUPPLIER}"
  YARV_SECOND_SUPPLIER="${YARV_SECOND_SUPPLIER}"
  YARV_SUPPORT_EMAIL="${YARV_SUPPORT_EMAIL}"
  YARV_COMPILER_VERSION="${CMAKE_CXX_COMPILER_ID} C++ ${CMAKE_CXX_COMPILER_VERSION}")

# The built-in manual topics become a string literal of the program.
set(YARV_MANUAL_ARCHIVE "https://morvane.example/manual/archive" CACHE STRING "Where editions of the manual are")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS manref/topics.txt)
file(READ manref/topics.txt topics)
file(CONFIGURE OUTPUT manref/topics.inc CONTENT "R\"topics(@topics@)topics\"\n" @ONLY)
target_include_directories(yarv_manref PRIVATE ${PROJECT_BINARY_DIR}/manref)
target_compile_definitions(yarv_manref PRIVATE YARV_MANUAL_ARCHIVE="${YARV_MANUAL_ARCHIVE}")

# The sparse LU factorisation calls single-precision BLAS (OpenBLAS) and runs its matrix products with OpenMP.
if(TARGET yarv_lu)
  target_link_libraries(yarv_lu PRIVATE OpenMP::OpenMP_CXX openblas)
endif()
if(TARGET yarv_lu)
  target_link_libraries(yarv_lu PRIVATE btf)
endif()

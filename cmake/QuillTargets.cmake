# Shared settings for the project's own targets.

# Strict warnings, as errors, for code we write. Third-party headers come in
# through imported targets and are treated as system headers.
function(quill_target_defaults target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wno-missing-field-initializers)
endfunction()

# Adds the .cpp files found under each given folder of src/ to a library.
# Each area keeps its own files; a new file is picked up at the next configure.
function(quill_glob_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp
      ${PROJECT_SOURCE_DIR}/src/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

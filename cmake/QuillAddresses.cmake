# The addresses of the maker's server and site, fixed when the program is built.
# Both are empty by default: the program then stays signed out and sends nothing.

include(QuillCheckAddress)

set(QUILL_API_BASE "" CACHE STRING
  "Base address of the maker's HTTP API (https, no trailing slash); empty: no cloud features")
set(QUILL_SITE_ADDRESS "" CACHE STRING
  "Address of the maker's site (sign-in pages, shared links, privacy policy and terms)")
quill_check_address(QUILL_API_BASE)
quill_check_address(QUILL_SITE_ADDRESS)

# The header that carries them into the code (cloud/build_addresses.h).
function(quill_generate_addresses target)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/build_addresses.h.in
                 ${CMAKE_BINARY_DIR}/generated/cloud/build_addresses.h @ONLY)
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
endfunction()

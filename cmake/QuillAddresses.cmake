# The addresses of the maker's server and site, fixed when the program is built.
# Both are empty by default: the program then stays signed out and sends nothing.

# Refuses an address that is not https (plain http only on 127.0.0.1 and localhost,
# for the tests), that ends in "/" or that holds a query, a fragment or characters
# outside an address's plain set.
function(quill_check_address var)
  set(value "${${var}}")
  if(value STREQUAL "")
    return()
  endif()
  set(host_https "https://[A-Za-z0-9.-]+(:[0-9]+)?")
  set(host_local "http://(127\\.0\\.0\\.1|localhost)(:[0-9]+)?")
  set(path "(/[A-Za-z0-9._~/-]*[A-Za-z0-9._~-])?")
  if(NOT value MATCHES "^(${host_https}|${host_local})${path}$")
    message(FATAL_ERROR
      "${var}=\"${value}\" is refused: give an https address without a trailing \"/\" "
      "(http only for 127.0.0.1 or localhost)")
  endif()
endfunction()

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

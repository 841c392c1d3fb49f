# The rule for the build's server and site addresses. Also a script, for its test:
#   cmake -DQUILL_ADDRESS=<address> -P cmake/QuillCheckAddress.cmake
# ends with an error for an address that is refused.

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

if(CMAKE_SCRIPT_MODE_FILE AND DEFINED QUILL_ADDRESS)
  quill_check_address(QUILL_ADDRESS)
endif()

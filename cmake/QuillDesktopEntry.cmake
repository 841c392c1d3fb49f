# Writes the desktop entry of the program: the template with its Exec and TryExec
# set to `program`, quoted by the Desktop Entry rules (a path with characters
# outside letters, digits and "_./+-" goes in double quotes with "\", '"', "`"
# and "$" escaped; every "%" is doubled), never a shell command.
# Used at build time (the entry of the build's own program) and at install time.
function(quill_write_desktop_entry template program out)
  set(value "${program}")
  if(value MATCHES "[^A-Za-z0-9_./+-]")
    string(REPLACE "\\" "\\\\" value "${value}")
    string(REPLACE "\"" "\\\"" value "${value}")
    string(REPLACE "`" "\\`" value "${value}")
    string(REPLACE "$" "\\$" value "${value}")
    set(value "\"${value}\"")
    # The entry's own string escapes come on top of the quoting.
    string(REPLACE "\\" "\\\\" value "${value}")
  endif()
  string(REPLACE "%" "%%" value "${value}")
  # TryExec is a plain string value: only its own escapes.
  string(REPLACE "\\" "\\\\" try "${program}")
  file(READ "${template}" text)
  string(REPLACE "@QUILL_EXEC@" "${value}" text "${text}")
  string(REPLACE "@QUILL_TRY_EXEC@" "${try}" text "${text}")
  file(WRITE "${out}" "${text}")
endfunction()

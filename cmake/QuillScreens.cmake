# The screens' floor: the theme, the kit (src/ui), each screen area of
# src/features, the desktop and the application are static libraries of their own.
# Each folder's CMakeLists.txt makes its library with quill_add_screens and names
# there, once, the libraries of the floor that it builds on; they are its links.
# The build holds every library to them (scripts/check_areas.py, run for a library
# whenever one of its files or the links changed):
# - a file that includes a header of a library of the floor that its own library
#   does not link fails the build;
# - links that form a loop fail the build (CMake itself lets static libraries link
#   in a loop).

set(QUILL_SCREENS_PLAN ${CMAKE_BINARY_DIR}/screens_floor.txt)

# The library of a name of the floor: quill_theme, quill_kit, quill_desktop,
# quill_app, or quill_area_<area> for an area of src/features.
function(quill_screens_target out name)
  if(name MATCHES "^(theme|kit|desktop|app)$")
    set(${out} quill_${name} PARENT_SCOPE)
  else()
    set(${out} quill_area_${name} PARENT_SCOPE)
  endif()
endfunction()

# quill_add_screens(<name> [USES <name>...] [LINKS <library>...])
# Makes the library of the floor <name> from the files of the current folder,
# linking the libraries of the floor in USES and the other libraries in LINKS.
# Every library above the kit builds on the kit and the theme without naming them.
function(quill_add_screens name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES;LINKS")
  quill_screens_target(target ${name})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(checked ${CMAKE_CURRENT_BINARY_DIR}/${name}_includes.checked)
  add_library(${target} STATIC ${sources} ${checked})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set(uses ${arg_USES})
  if(NOT name MATCHES "^(theme|kit)$")
    list(APPEND uses kit theme)
  endif()
  set(links)
  foreach(use IN LISTS uses)
    quill_screens_target(use_target ${use})
    list(APPEND links ${use_target})
  endforeach()
  target_link_libraries(${target} PUBLIC ${links} ${arg_LINKS})
  quill_target_defaults(${target})
  # Moc reads only the library's own headers: it need not wait until the libraries
  # below are built, which would build the floor one library after another.
  set_target_properties(${target} PROPERTIES AUTOGEN_ORIGIN_DEPENDS OFF)
  set_property(GLOBAL APPEND PROPERTY QUILL_SCREENS ${name})
  set_property(GLOBAL PROPERTY QUILL_SCREENS_FOLDER_${name} ${CMAKE_CURRENT_SOURCE_DIR})
  add_custom_command(OUTPUT ${checked}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/check_areas.py
            --plan ${QUILL_SCREENS_PLAN} --library ${name} --stamp ${checked}
    DEPENDS ${sources} ${QUILL_SCREENS_PLAN} ${PROJECT_SOURCE_DIR}/scripts/check_areas.py
    COMMENT "Checking the includes and links of ${target}"
    VERBATIM)
endfunction()

# Writes the floor as the targets link it, one library a line (name, folder and the
# names of the libraries of the floor it links), for the checks. Call once every
# library is made. Rewritten only when it changes, so a configure alone runs no check.
function(quill_write_screens_plan)
  get_property(names GLOBAL PROPERTY QUILL_SCREENS)
  set(by_target)
  foreach(name IN LISTS names)
    quill_screens_target(target ${name})
    list(APPEND by_target ${target})
  endforeach()
  set(text "")
  foreach(name IN LISTS names)
    quill_screens_target(target ${name})
    get_property(folder GLOBAL PROPERTY QUILL_SCREENS_FOLDER_${name})
    get_target_property(linked ${target} LINK_LIBRARIES)
    set(uses)
    foreach(lib IN LISTS linked)
      list(FIND by_target "${lib}" at)
      if(at GREATER -1)
        list(GET names ${at} use)
        list(APPEND uses ${use})
      endif()
    endforeach()
    list(JOIN uses " " uses)
    string(APPEND text "${name}\t${folder}\t${uses}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${QUILL_SCREENS_PLAN} CONTENT "${text}")
endfunction()

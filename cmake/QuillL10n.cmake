# Generates the catalogue interface and the catalogues of localised texts from
# src/l10n/texts/<locale>/*.json at build time (tools/l10n_gen.py) and adds them
# to a library. A fault in the texts fails the build with the file and the key.

# The list of every key of the interface (tests/l10n/expected_keys.txt) is the
# tests' business: the test L10nKeys.TheCataloguesHoldEveryKeyOfTheList runs the
# generator against it. Only this option makes the build itself read it.
option(QUILL_L10N_REQUIRE_ALL_KEYS
  "Refuse English texts that lack any key of the interface, even from files not written yet" OFF)

find_package(Python3 REQUIRED COMPONENTS Interpreter)

function(quill_l10n_generate target)
  set(texts ${PROJECT_SOURCE_DIR}/src/l10n/texts)
  set(generator ${PROJECT_SOURCE_DIR}/tools/l10n_gen.py)
  set(expected ${PROJECT_SOURCE_DIR}/tests/l10n/expected_keys.txt)
  set(out ${CMAKE_BINARY_DIR}/generated)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${texts}/*.json)
  # A new locale folder is seen at the next configure.
  file(GLOB locale_dirs CONFIGURE_DEPENDS LIST_DIRECTORIES true ${texts}/*)
  set(outputs
    ${out}/l10n/app_localizations.h
    ${out}/l10n/app_localizations.cpp
    ${out}/l10n/app_localizations_data.cpp)
  set(extra)
  set(extra_depends)
  if(QUILL_L10N_REQUIRE_ALL_KEYS)
    set(extra --expected ${expected} --require-all)
    set(extra_depends ${expected})
  endif()
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND Python3::Interpreter ${generator} --texts ${texts} --out ${out} ${extra}
    DEPENDS ${generator} ${extra_depends} ${inputs}
    COMMENT "Generating the catalogues of localised texts"
    VERBATIM)
  target_sources(${target} PRIVATE ${outputs})
  target_include_directories(${target} PUBLIC ${out})
endfunction()

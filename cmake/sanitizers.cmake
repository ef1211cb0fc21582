# Builds every target with the listed sanitizers (a comma-separated list, such as
# "address,undefined"). Any finding stops the process at once with a report: nothing recovers
# and carries on, so a finding can never pass as a clean run.
set(FLIP_SANITIZE "" CACHE STRING "Sanitizers to build everything with, e.g. address,undefined")

if(FLIP_SANITIZE)
  if(FLIP_STATIC)
    message(FATAL_ERROR "FLIP_SANITIZE needs a dynamically linked executable; turn FLIP_STATIC off")
  endif()
  add_compile_options(-fsanitize=${FLIP_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${FLIP_SANITIZE})
endif()

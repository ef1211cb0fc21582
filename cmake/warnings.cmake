# SPDX-License-Identifier: MIT
# Warnings every target of the project is built with; FLIP_WERROR turns them into errors (CI).
add_library(flip_warnings INTERFACE)
target_compile_options(flip_warnings INTERFACE -Wall -Wextra -Wpedantic $<$<BOOL:${FLIP_WERROR}>:-Werror>)

# Compiler settings every target shares: warnings, and floating point exactly as written.
add_library(strict_float INTERFACE)
target_compile_options(strict_float INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -ffp-contract=off                  # no fused multiply-add: every product rounds
  $<$<CXX_COMPILER_ID:Clang>:-ffp-model=strict>)

# One interface target carries the warning flags every Kestrane target builds with.
add_library(kestrane_warnings INTERFACE)
target_compile_options(kestrane_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
  $<$<BOOL:${KESTRANE_WERROR}>:-Werror>)

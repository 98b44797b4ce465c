# One interface target carries what every Kestrane target builds with: the
# warning flags and the Qt usage rules.
add_library(kestrane_warnings INTERFACE)
target_compile_options(kestrane_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
  -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
  $<$<BOOL:${KESTRANE_WERROR}>:-Werror>)
# Connections always name their context object; no Qt keyword macros.
target_compile_definitions(kestrane_warnings INTERFACE QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS)

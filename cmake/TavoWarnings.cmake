# Strict warnings for the project's own targets; toolkit headers come in as
# system includes so their warnings are not ours. The project builds with
# GCC and Clang (natively and as mingw-w64 cross compilers) only.
function(tavo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

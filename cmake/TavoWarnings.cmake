# Strict warnings for the project's own targets; toolkit headers come in as
# system includes so their warnings are not ours.
function(tavo_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 /WX)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  endif()
endfunction()

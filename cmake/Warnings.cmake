# Warnings are errors everywhere in our own code.
function(orchard_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Werror
    -Wnon-virtual-dtor -Woverloaded-virtual -Wimplicit-fallthrough
    -Wmissing-declarations -Wundef -Wcast-align
    # g++ 12 reports "literal" + std::string as an overlapping memcpy at -O3 (a known false
    # positive inside libstdc++).
    $<$<CXX_COMPILER_ID:GNU>:-Wno-restrict>)
endfunction()

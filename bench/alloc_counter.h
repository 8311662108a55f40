#pragma once
// Counts every global operator new of the process (the replacements live in alloc_counter.cpp).

#include <cstdint>

namespace bench {

std::uint64_t AllocationCount();

}  // namespace bench

#pragma once
// Reads an MS-NRBF stream, as .NET's BinaryFormatter writes it, into an object graph. Built for
// untrusted bytes: every length is checked against the input, memory and nesting are bounded,
// and anything malformed is an error rather than a crash.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/runtime/result.h"
#include "platform/serial/nrbf_value.h"

namespace engine::nrbf {

struct ReadOptions {
  // The longest chain of instances and arrays from the root, the root counting as 1.
  std::size_t maxDepth = 64;
  // Members and array items over the whole graph: bounds what a run of nulls can claim.
  std::size_t maxValues = std::size_t{1} << 20;
  // Bytes of string over the whole graph, a string counting once for each place that holds it:
  // bounds what many references to one long string can claim.
  std::size_t maxTextBytes = std::size_t{1} << 26;
};

// The root must be a class instance. Multi-dimensional arrays, arrays with lower bounds and
// remoting method records are refused, as are reference cycles.
Result<Object> Read(std::span<const std::uint8_t> bytes, const ReadOptions& options = {});

}  // namespace engine::nrbf

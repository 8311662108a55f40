#pragma once
// Writes an object graph as MS-NRBF, laid out the way .NET's BinaryFormatter lays it out: the
// root first, then every other instance and array in the order first referenced; strings inline;
// a class already described is referred to by id.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/runtime/result.h"
#include "platform/serial/nrbf_value.h"

namespace engine::nrbf {

struct WriteOptions {
  // The assembly recorded for classes whose library is empty, as .NET names it, e.g.
  // "Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null".
  std::string library;
  // The longest chain of instances and arrays from the root, the root counting as 1; the reader's
  // default is the same, so what is written can be read.
  std::size_t maxDepth = 64;
};

// Fails on graphs .NET could not have written or our reader would refuse: reference cycles, depth
// over the limit, empty or repeated names, text that is not UTF-8, items an array's element type
// cannot hold, lone UTF-16 surrogates, malformed decimals.
Result<std::vector<std::uint8_t>> Write(const Object& root, const WriteOptions& options);

}  // namespace engine::nrbf

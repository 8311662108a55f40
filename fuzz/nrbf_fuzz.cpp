// libFuzzer target for the MS-NRBF reader. Beyond not crashing: whatever the reader accepts and
// the writer can write must read back, and writing that again must give the same bytes.

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_target.h"
#include "platform/serial/nrbf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace engine::nrbf;
  auto read = Read(std::span(data, size));
  if (!read.ok()) return 0;
  auto written = Write(read.value(), {.library = "Fuzz"});
  if (!written.ok()) return 0;
  auto again = Read(written.value());
  if (!again.ok()) __builtin_trap();
  auto rewritten = Write(again.value(), {.library = "Fuzz"});
  if (!rewritten.ok() || rewritten.value() != written.value()) __builtin_trap();
  return 0;
}

/*
 * Picks the type name for the singleton logs: the registered name first, then the demangled C++
 * name, or the raw one if demangling fails.
 */
#include "core/singleton.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace singleton_detail {

std::string TypeName(const std::type_info& type, const engine::TypeInfo* registered) {
  if (registered) return registered->name;
  int status = 0;
  // __cxa_demangle returns malloc'd memory, hence std::free as the deleter.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

}  // namespace singleton_detail

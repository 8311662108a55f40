#include "platform/scene/component.h"

#include <cstddef>
#include <new>
#include <vector>

namespace engine {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;  // let AddressSanitizer see every component's own allocation
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kGranule = 16;
constexpr std::size_t kMaxPooled = 1024;
constexpr std::size_t kPerChunk = 64;
constexpr std::align_val_t kChunkAlignment{64};

// Never returns memory to the system: components are reused across scenes anyway.
class SizeClassPool {
 public:
  void* Allocate(std::size_t cls) {
    auto& free = free_[cls];
    if (free.empty()) Grow(cls);
    void* p = free.back();
    free.pop_back();
    return p;
  }
  void Release(void* p, std::size_t cls) { free_[cls].push_back(p); }

 private:
  void Grow(std::size_t cls) {
    const std::size_t bytes = (cls + 1) * kGranule;
    // Chunks start on a cache line, so a class whose size is whole lines (the transform) keeps
    // every object on a line boundary; every size class is a multiple of 16 for the rest.
    auto* chunk = static_cast<std::byte*>(::operator new(bytes* kPerChunk, kChunkAlignment));
    auto& free = free_[cls];
    // Reverse order so allocations hand out ascending addresses.
    for (std::size_t i = kPerChunk; i-- > 0;) free.push_back(chunk + i * bytes);
  }
  std::vector<void*> free_[kMaxPooled / kGranule];
};

SizeClassPool& Pool() {
  static SizeClassPool* pool = new SizeClassPool();  // outlives every static destructor
  return *pool;
}

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule - 1; }

}  // namespace

void* Component::operator new(std::size_t size) {
  if (!kPooled || size == 0 || size > kMaxPooled) return ::operator new(size);
  return Pool().Allocate(ClassOf(size));
}

void Component::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (!kPooled || size == 0 || size > kMaxPooled) {
    ::operator delete(p);
    return;
  }
  Pool().Release(p, ClassOf(size));
}

namespace detail {

std::uint32_t NextTypeKey() {
  static std::uint32_t next = 1;
  return next++;
}

}  // namespace detail
}  // namespace engine

// Results pass between loaders of different asset kinds: the value or the message arrives whole.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

#include "platform/runtime/result.h"

namespace engine {
namespace {

struct Asset {
  virtual ~Asset() = default;
  int id = 0;
};
struct Texture : Asset {};

Result<std::unique_ptr<Texture>> MakeTexture(bool ok) {
  if (!ok) return Error{"no texture"};
  auto t = std::make_unique<Texture>();
  t->id = 7;
  return t;
}

// A loader of a concrete kind serves where a loader of the general kind is asked for.
Result<std::unique_ptr<Asset>> MakeAsset(bool ok) { return MakeTexture(ok); }

TEST(ResultTest, AResultOfAConvertibleTypeKeepsItsValueOrItsError) {
  auto made = MakeAsset(true);
  ASSERT_TRUE(made) << made.error().message;
  ASSERT_NE(made.value(), nullptr);
  EXPECT_EQ(made.value()->id, 7);
  EXPECT_NE(dynamic_cast<Texture*>(made.value().get()), nullptr);

  auto refused = MakeAsset(false);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "no texture");
  EXPECT_THROW((void)refused.value(), std::bad_variant_access);
}

}  // namespace
}  // namespace engine

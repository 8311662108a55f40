#pragma once
// Helpers shared by the shell tests: whole-file bytes and small hand-made graphs.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/serial/file_io.h"
#include "platform/serial/nrbf.h"
#include "shell/game_data.h"

namespace shell_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const std::filesystem::path& file) {
  auto bytes = engine::serial::ReadFile(file, GameData::kMaxFileBytes);
  EXPECT_TRUE(bytes.ok()) << file << ": " << bytes.error().message;
  return bytes.ok() ? bytes.value() : Bytes{};
}

inline void WriteBytes(const std::filesystem::path& file, const Bytes& bytes) {
  auto written = engine::serial::WriteFileAtomic(file, bytes);
  ASSERT_TRUE(written.ok()) << written.error().message;
}

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline Bytes Encode(const engine::nrbf::Object& root) {
  auto bytes = engine::nrbf::Write(root, {.library = std::string(GameData::kDefaultLibrary)});
  EXPECT_TRUE(bytes.ok()) << bytes.error().message;
  return bytes.ok() ? bytes.value() : Bytes{};
}

inline Bytes Encode(const GameData& data) { return Encode(data.ToNrbf()); }

/// The member called `name` of `o`, for editing hand-made graphs.
inline engine::nrbf::Value& MemberOf(engine::nrbf::Object& o, std::string_view name) {
  for (auto& m : o.members) {
    if (m.name == name) return m.value;
  }
  ADD_FAILURE() << "no member " << name;
  static engine::nrbf::Value none;
  return none;
}

/// The instance or array a value holds, editable: values share them by pointer.
inline engine::nrbf::Object& ObjectIn(const engine::nrbf::Value& v) {
  const auto* p = v.GetIf<engine::nrbf::ObjectPtr>();
  EXPECT_TRUE(p != nullptr && *p != nullptr);
  return **p;
}
inline engine::nrbf::Array& ArrayIn(const engine::nrbf::Value& v) {
  const auto* p = v.GetIf<engine::nrbf::ArrayPtr>();
  EXPECT_TRUE(p != nullptr && *p != nullptr);
  return **p;
}

}  // namespace shell_test

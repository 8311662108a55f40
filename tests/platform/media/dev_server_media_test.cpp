// The dev server's pictures and videos (content/dev-server/) are what the game downloads when it
// runs against that server: each must decode with the engine's own decoders, and stay small.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/app/application.h"
#include "platform/media/texture.h"
#include "platform/media/video_decoder.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Lists full paths, without entering subfolders and in no particular order. A missing folder
// throws, which fails the test.
std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  return files;
}

TEST(DevServerMedia, PicturesAndVideosDecodeAndStaySmall) {
  const fs::path root = Application::DefaultContentDir() / "dev-server";
  std::uintmax_t total = 0;
  int jpegs = 0, pngs = 0;
  for (const fs::path& file : FilesIn(root / "pictures")) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as raw bytes. A file that cannot be opened gives an empty vector, which
    // the decoder then refuses.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto tex = LoadImageFromMemory(bytes);
    ASSERT_TRUE(tex) << tex.error().message;
    EXPECT_EQ(tex.value()->width, 256);
    (file.extension() == ".jpg" ? jpegs : pngs) += 1;
    total += bytes.size();
  }
  // An empty folder would skip the loop and pass, so both formats must have turned up. Whatever is
  // not .jpg was counted as a PNG.
  EXPECT_GT(jpegs, 0);
  EXPECT_GT(pngs, 0);
  int videos = 0;
  for (const fs::path& file : FilesIn(root / "videos")) {
    SCOPED_TRACE(file.string());
    auto info = ProbeVideo(file);
    ASSERT_TRUE(info) << info.error().message;
    EXPECT_EQ(info->codec, "h264");
    EXPECT_EQ(info->width, 320);
    EXPECT_EQ(info->height, 180);
    EXPECT_GE(info->duration, 2.0);
    // Each video may take up to 200 KiB. Pictures have no limit of their own and count only
    // towards the total of 1.5 MiB below.
    EXPECT_LT(fs::file_size(file), 200u * 1024);
    total += fs::file_size(file);
    ++videos;
  }
  // Guards against a videos folder that is empty or nearly so.
  EXPECT_GE(videos, 2);
  EXPECT_LT(total, 1536u * 1024) << "the dev server's media stay small";
}

}  // namespace
}  // namespace engine

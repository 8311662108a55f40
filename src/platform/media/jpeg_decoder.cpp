#include "platform/media/jpeg_decoder.h"

// clang-format off: jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>
// clang-format on

#include <csetjmp>
#include <string>

#include "platform/media/picture_limits.h"

namespace engine::media {
namespace {

// A progressive file may hold thousands of tiny scans, each a full pass over the picture.
constexpr int kMaxScans = 500;
constexpr long kMaxDecoderMemory = 256L << 20;

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnError(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  err->base.format_message(info, err->message);
  std::longjmp(err->jump, 1);
}

// libjpeg reports damaged data (a premature end among it) as a warning and fills the rest with
// grey; for outside input that is a failure.
void OnMessage(j_common_ptr info, int level) {
  if (level < 0) OnError(info);
}

void OnProgress(j_common_ptr info) {
  auto* decoder = reinterpret_cast<j_decompress_ptr>(info);
  if (decoder->input_scan_number > kMaxScans) {
    auto* err = reinterpret_cast<ErrorManager*>(info->err);
    std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxScans);
    std::longjmp(err->jump, 2);
  }
}

serial::Error Fail(const std::string& why) { return serial::Error{"image: " + why}; }

}  // namespace

bool LooksLikeJpeg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

serial::Result<std::shared_ptr<Texture>> DecodeJpeg(std::span<const std::uint8_t> bytes) {
  if (!LooksLikeJpeg(bytes)) return Fail("not a JPEG picture");
  if (bytes.size() > Texture::kMaxBytes) {
    return Fail(std::to_string(bytes.size()) + " bytes, over the limit of " +
                std::to_string(Texture::kMaxBytes));
  }
  // Everything that lives across the jump is set up before setjmp; nothing with a destructor is
  // created between it and the library calls that may jump.
  auto tex = std::make_shared<Texture>();
  std::string refusal;
  jpeg_decompress_struct info{};
  ErrorManager err{};
  jpeg_progress_mgr progress{};
  info.err = jpeg_std_error(&err.base);
  err.base.error_exit = OnError;
  err.base.emit_message = OnMessage;
  progress.progress_monitor = OnProgress;
  if (setjmp(err.jump) != 0) {
    jpeg_destroy_decompress(&info);
    return Fail(std::string("cannot decode JPEG (") + err.message + ")");
  }
  jpeg_create_decompress(&info);
  info.progress = &progress;
  info.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  refusal = CheckPictureSize(info.image_width, info.image_height);
  if (refusal.empty() && info.jpeg_color_space != JCS_GRAYSCALE &&
      info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_RGB) {
    refusal = "CMYK JPEGs are not supported: save it as RGB";
  }
  if (!refusal.empty()) {
    jpeg_destroy_decompress(&info);
    return Fail(refusal);
  }
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  tex->width = static_cast<int>(info.output_width);
  tex->height = static_cast<int>(info.output_height);
  tex->pixels.resize(static_cast<std::size_t>(tex->width) * tex->height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = &tex->pixels[static_cast<std::size_t>(info.output_scanline) * tex->width * 4];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return tex;
}

}  // namespace engine::media

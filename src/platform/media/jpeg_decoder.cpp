#include "platform/media/jpeg_decoder.h"

// clang-format off: jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <cstddef>
#include <cstdio>
// clang-format on

#include <csetjmp>
#include <memory>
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

Error Fail(const std::string& why) { return Error{"image: " + why}; }

// libjpeg reports failures by longjmp. Each step jumps back into a function of its own that holds
// only plain data, so no C++ object lives across a jump.
struct Decoder {
  jpeg_decompress_struct info{};
  ErrorManager err{};
  jpeg_progress_mgr progress{};
  bool created = false;
};

bool ReadHeader(Decoder& d, const std::uint8_t* bytes, unsigned long size) {
  d.info.err = jpeg_std_error(&d.err.base);
  d.err.base.error_exit = OnError;
  d.err.base.emit_message = OnMessage;
  d.progress.progress_monitor = OnProgress;
  if (setjmp(d.err.jump) != 0) return false;
  jpeg_create_decompress(&d.info);
  d.created = true;
  d.info.progress = &d.progress;
  d.info.mem->max_memory_to_use = kMaxDecoderMemory;
  jpeg_mem_src(&d.info, bytes, size);
  jpeg_read_header(&d.info, TRUE);
  return true;
}

bool ReadPixels(Decoder& d, std::uint8_t* out, std::size_t rowBytes) {
  if (setjmp(d.err.jump) != 0) return false;
  d.info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&d.info);
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = out + static_cast<std::size_t>(d.info.output_scanline) * rowBytes;
    jpeg_read_scanlines(&d.info, &row, 1);
  }
  jpeg_finish_decompress(&d.info);
  return true;
}

}  // namespace

bool LooksLikeJpeg(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

Result<std::shared_ptr<Texture>> DecodeJpeg(std::span<const std::uint8_t> bytes) {
  if (!LooksLikeJpeg(bytes)) return Fail("not a JPEG picture");
  if (bytes.size() > Texture::kMaxBytes) {
    return Fail(std::to_string(bytes.size()) + " bytes, over the limit of " +
                std::to_string(Texture::kMaxBytes));
  }
  auto decoder = std::make_unique<Decoder>();
  Decoder& d = *decoder;
  struct Destroy {
    Decoder& d;
    ~Destroy() {
      if (d.created) jpeg_destroy_decompress(&d.info);
    }
  } destroy{d};
  auto failed = [&] { return Fail(std::string("cannot decode JPEG (") + d.err.message + ")"); };
  if (!ReadHeader(d, bytes.data(), static_cast<unsigned long>(bytes.size()))) return failed();
  if (std::string bad = CheckPictureSize(d.info.image_width, d.info.image_height); !bad.empty()) {
    return Fail(bad);
  }
  const J_COLOR_SPACE space = d.info.jpeg_color_space;
  if (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB) {
    return Fail("CMYK JPEGs are not supported: save it as RGB");
  }
  auto tex = std::make_shared<Texture>();
  tex->width = static_cast<int>(d.info.image_width);
  tex->height = static_cast<int>(d.info.image_height);
  tex->pixels.resize(static_cast<std::size_t>(tex->width) * tex->height * 4);
  if (!ReadPixels(d, tex->pixels.data(), static_cast<std::size_t>(tex->width) * 4)) return failed();
  return tex;
}

}  // namespace engine::media

/*
 * Reads a video from a file or from memory through FFmpeg and turns its frames into RGBA textures.
 * Start opens the container, checks sizes, sets up the codec and walks the packets once to count
 * frames and measure the length, then rewinds. After that the caller loops: DecodeNext fills the
 * pending frame, Present moves it to the presented one, and ConvertPresented scales that into a
 * texture. Impl owns the FFmpeg objects and the reading position they share, so the packet pass,
 * decoding and rewinding move the same cursor.
 */
#include "platform/media/video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "platform/media/picture_limits.h"
#include "platform/media/texture.h"

namespace engine {
namespace {

constexpr int kIoBufferBytes = 32 * 1024;
// An ad runs for seconds; a million frames is hours, and counting them would stall the game.
constexpr std::int64_t kMaxFrames = std::int64_t{1} << 20;

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// A tick lasts num/den seconds: 45000 ticks in a base of 1/90000 are 0.5 seconds.
double Seconds(std::int64_t ticks, AVRational base) {
  return static_cast<double>(ticks) * av_q2d(base);
}

bool UsableRate(AVRational r) {
  // Rejects an unset rate such as 0/0 before it is divided.
  if (r.num <= 0 || r.den <= 0) return false;
  const double fps = av_q2d(r);
  return fps >= 0.1 && fps <= 1000.0;
}

// FFmpeg's own console lines would repeat what the errors returned here say, once per damaged
// packet; only a fatal condition is worth the terminal.
[[maybe_unused]] const bool kQuietLibrary = [] {
  av_log_set_level(AV_LOG_FATAL);
  return true;
}();

}  // namespace

// FFmpeg's read and seek callbacks hold this object's address, so it must stay where it was
// allocated. Passing the unique_ptr along is fine, as that does not move the object.
struct VideoDecoder::Impl {
  std::string label;
  // The source: a file this decoder reads, or caller-owned bytes.
  std::FILE* file = nullptr;
  std::span<const std::uint8_t> memory;
  std::int64_t memoryPos = 0;

  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* pending = nullptr;
  AVFrame* presented = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  int stream = -1;
  AVRational timeBase{1, 1};
  // The timestamp that counts as time zero; it is subtracted from frame timestamps, since a stream
  // may begin at any tick.
  std::int64_t startTicks = 0;
  double frameStep = 0.04;
  // The time given to the previous frame. It starts below zero so that a first frame at 0 counts
  // as later.
  double lastTime = -1.0;
  // Set once the codec has been told that no more packets follow; Rewind clears it.
  bool draining = false;

  // Also runs on a half-built object when Start fails, which works because these FFmpeg calls
  // accept null. The container is closed before the I/O context it reads through, and the file
  // goes last.
  ~Impl() {
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&presented);
    av_frame_free(&pending);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) {
      // With custom I/O, closing the container leaves this context to its owner. The buffer is
      // freed through the context because FFmpeg may have replaced the one allocated in Start.
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
    if (file) std::fclose(file);
  }

  static int Read(void* opaque, std::uint8_t* buf, int size) {
    auto* self = static_cast<Impl*>(opaque);
    if (self->file) {
      const std::size_t n = std::fread(buf, 1, static_cast<std::size_t>(size), self->file);
      // FFmpeg expects AVERROR_EOF rather than 0 at the end. A short read is returned as it is,
      // and the next call continues from there.
      return n == 0 ? AVERROR_EOF : static_cast<int>(n);
    }
    const std::int64_t left = static_cast<std::int64_t>(self->memory.size()) - self->memoryPos;
    if (left <= 0) return AVERROR_EOF;
    // Compared in 64 bits before narrowing, so a source larger than an int can hold still gives at
    // most size bytes.
    const int n = static_cast<int>(std::min<std::int64_t>(left, size));
    std::memcpy(buf, self->memory.data() + self->memoryPos, static_cast<std::size_t>(n));
    self->memoryPos += n;
    return n;
  }

  static std::int64_t Seek(void* opaque, std::int64_t offset, int whence) {
    auto* self = static_cast<Impl*>(opaque);
    // The force flag is a hint that may be combined with whence; it is removed so that the
    // comparisons below match.
    whence &= ~AVSEEK_FORCE;
    if (self->file) {
      // FFmpeg asks for the total size through this special whence. The position is saved and
      // restored, since the query must not move the reader.
      if (whence == AVSEEK_SIZE) {
        const long at = std::ftell(self->file);
        if (std::fseek(self->file, 0, SEEK_END) != 0) return -1;
        const long size = std::ftell(self->file);
        std::fseek(self->file, at, SEEK_SET);
        return size;
      }
      if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
      if (std::fseek(self->file, static_cast<long>(offset), whence) != 0) return -1;
      return std::ftell(self->file);
    }
    const auto size = static_cast<std::int64_t>(self->memory.size());
    if (whence == AVSEEK_SIZE) return size;
    std::int64_t to = offset;
    if (whence == SEEK_CUR) {
      to += self->memoryPos;
    } else if (whence == SEEK_END) {
      to += size;
    } else if (whence != SEEK_SET) {
      return -1;
    }
    // Landing exactly on the end is allowed, and the next Read reports the end. A refused seek
    // leaves the position as it was.
    if (to < 0 || to > size) return -1;
    self->memoryPos = to;
    return to;
  }

  Error Fail(const std::string& why) const { return Error{label + ": " + why}; }
};

VideoDecoder::VideoDecoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoDecoder::~VideoDecoder() = default;

Result<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(const std::filesystem::path& path) {
  auto impl = std::make_unique<Impl>();
  impl->label = path.string();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return impl->Fail("no such video file");
  // From here Impl owns the file, so a failure in Start closes it through the destructor.
  impl->file = std::fopen(path.c_str(), "rb");
  if (!impl->file)
    return impl->Fail("cannot open the file (" + std::string(std::strerror(errno)) + ")");
  return Start(std::move(impl));
}

Result<std::unique_ptr<VideoDecoder>> VideoDecoder::OpenMemory(std::span<const std::uint8_t> bytes,
                                                               std::string label) {
  auto impl = std::make_unique<Impl>();
  impl->label = std::move(label);
  // Keeps a view and copies nothing, which is why the caller's bytes must outlive the decoder.
  impl->memory = bytes;
  return Start(std::move(impl));
}

// Shared by both ways of opening. Any early return destroys impl, which releases whatever had been
// set up by then.
Result<std::unique_ptr<VideoDecoder>> VideoDecoder::Start(std::unique_ptr<Impl> impl) {
  Impl& d = *impl;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kIoBufferBytes));
  if (!buffer) return d.Fail("out of memory");
  d.io = avio_alloc_context(buffer, kIoBufferBytes, 0, &d, &Impl::Read, nullptr, &Impl::Seek);
  if (!d.io) {
    // The buffer has no owner until the context exists, so this path frees it by hand.
    av_free(buffer);
    return d.Fail("out of memory");
  }
  d.format = avformat_alloc_context();
  if (!d.format) return d.Fail("out of memory");
  d.format->pb = d.io;
  d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // Set before opening, because that is when the format is probed. It is a copy from FFmpeg's
  // allocator, since the container context frees it.
  d.format->format_whitelist = av_strdup(kContainers);
  // On failure FFmpeg frees the context and sets d.format to null, so the destructor does not free
  // it twice. The custom I/O context is left for the destructor.
  if (int r = avformat_open_input(&d.format, nullptr, nullptr, nullptr); r < 0) {
    return d.Fail("not a readable video (" + AvError(r) + ")");
  }
  // A size the container's header gives is checked before anything is decoded. Some headers
  // leave it to the codec (MPEG-4 in MP4): the stream-information pass then decodes a frame or
  // two, its decoders capped at the picture limit's pixel count.
  const auto maxPixels = std::to_string(Texture::kMaxBytes / 4);
  for (unsigned i = 0; i < d.format->nb_streams; ++i) {
    const AVCodecParameters* par = d.format->streams[i]->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_VIDEO || (par->width == 0 && par->height == 0)) continue;
    if (std::string bad = media::CheckPictureSize(par->width, par->height); !bad.empty()) {
      return d.Fail("frame " + bad);
    }
  }
  // The stream-information call takes an array with one dictionary per stream. It may replace the
  // entries, so they are freed afterwards whether it succeeded or not.
  std::vector<AVDictionary*> streamOptions(d.format->nb_streams, nullptr);
  for (AVDictionary*& o : streamOptions) av_dict_set(&o, "max_pixels", maxPixels.c_str(), 0);
  const int found = avformat_find_stream_info(d.format, streamOptions.data());
  for (AVDictionary*& o : streamOptions) av_dict_free(&o);
  if (found < 0) return d.Fail("not a readable video (" + AvError(found) + ")");
  d.stream = av_find_best_stream(d.format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (d.stream < 0) return d.Fail("no video stream in the file");
  AVStream* st = d.format->streams[d.stream];
  const AVCodecParameters* par = st->codecpar;
  // Checked again, because the pass above may have filled in a size the header left out.
  if (std::string bad = media::CheckPictureSize(par->width, par->height); !bad.empty()) {
    return d.Fail("frame " + bad);
  }
  const AVCodec* decoder = avcodec_find_decoder(par->codec_id);
  if (!decoder)
    return d.Fail("no decoder for its codec (" + std::string(avcodec_get_name(par->codec_id)) +
                  ")");
  d.codec = avcodec_alloc_context3(decoder);
  if (!d.codec || avcodec_parameters_to_context(d.codec, par) < 0) return d.Fail("out of memory");
  // The cap given to the stream-information pass does not carry over to this codec context. At
  // four bytes per pixel, 64 MiB allows 16,777,216 pixels.
  d.codec->max_pixels = static_cast<std::int64_t>(Texture::kMaxBytes / 4);
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
  // thread.
  d.codec->thread_count = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  d.codec->thread_type = FF_THREAD_SLICE | FF_THREAD_FRAME;
  if (int r = avcodec_open2(d.codec, decoder, nullptr); r < 0) {
    return d.Fail("cannot start the " + std::string(decoder->name) + " decoder (" + AvError(r) +
                  ")");
  }
  d.pending = av_frame_alloc();
  d.presented = av_frame_alloc();
  d.packet = av_packet_alloc();
  if (!d.pending || !d.presented || !d.packet) return d.Fail("out of memory");
  d.timeBase = st->time_base;
  if (d.timeBase.num <= 0 || d.timeBase.den <= 0)
    return d.Fail("the video stream has no time base");

  // Count the frames from the packets: headers may be absent or wrong.
  VideoInfo info;
  info.width = par->width;
  info.height = par->height;
  info.codec = decoder->name;
  std::int64_t first = std::numeric_limits<std::int64_t>::max();
  std::int64_t end = std::numeric_limits<std::int64_t>::min();
  // Runs to the end of the packets without decoding, counting each packet of the chosen stream as
  // a frame. It leaves the reader at the end, hence the Rewind before the decoder is handed out.
  for (;;) {
    const int r = av_read_frame(d.format, d.packet);
    if (r < 0) break;
    if (d.packet->stream_index == d.stream) {
      if (++info.frameCount > kMaxFrames) {
        av_packet_unref(d.packet);
        return d.Fail("more than " + std::to_string(kMaxFrames) + " frames");
      }
      if (d.packet->pts != AV_NOPTS_VALUE) {
        first = std::min(first, d.packet->pts);
        // Packets come in decoding order, so the last one read need not end last. Timestamps 0, 3,
        // 1, 2 with a duration of 1 give first 0 and end 4.
        end = std::max(end, d.packet->pts + std::max<std::int64_t>(d.packet->duration, 0));
      }
    }
    av_packet_unref(d.packet);
  }
  if (info.frameCount == 0) return d.Fail("the video stream holds no frames");
  // Prefers the stream's stated start, then the earliest packet timestamp, then zero.
  d.startTicks = st->start_time != AV_NOPTS_VALUE                    ? st->start_time
                 : first != std::numeric_limits<std::int64_t>::max() ? first
                                                                     : 0;
  if (UsableRate(st->avg_frame_rate)) {
    info.frameRate = av_q2d(st->avg_frame_rate);
  } else if (UsableRate(st->r_frame_rate)) {
    info.frameRate = av_q2d(st->r_frame_rate);
  }
  // With no timestamps at all, first and end keep their opposite extremes, so this test fails and
  // the subtraction cannot overflow.
  if (end > first) info.duration = Seconds(end - first, d.timeBase);
  if (!(info.duration > 0.0) && st->duration > 0) info.duration = Seconds(st->duration, d.timeBase);
  // Last resort for the rate: 50 frames over 2 seconds give 25 per second, and so a frameStep of
  // 0.04.
  if (info.frameRate == 0.0 && info.duration > 0.0) {
    info.frameRate = static_cast<double>(info.frameCount) / info.duration;
  }
  if (!(info.frameRate >= 0.1 && info.frameRate <= 1000.0)) {
    return d.Fail("no usable frame rate");
  }
  // Needs the rate to have been validated just above, because it divides by it.
  if (!(info.duration > 0.0)) info.duration = static_cast<double>(info.frameCount) / info.frameRate;
  d.frameStep = 1.0 / info.frameRate;

  auto made = std::unique_ptr<VideoDecoder>(new VideoDecoder(std::move(impl)));
  made->info_ = std::move(info);
  // The decoder is returned only once it stands at the start, ready for the first DecodeNext.
  if (auto rewound = made->Rewind(); !rewound) return rewound.error();
  return made;
}

// Leaves the presented frame and hasPresented_ alone, so the last picture can still be drawn until
// a new one is presented.
Result<void> VideoDecoder::Rewind() {
  Impl& d = *impl_;
  if (int r = av_seek_frame(d.format, d.stream, d.startTicks, AVSEEK_FLAG_BACKWARD); r < 0) {
    // Some files index no key frame at the very start: go back to the bytes' start instead.
    if (avformat_seek_file(d.format, d.stream, std::numeric_limits<std::int64_t>::min(),
                           d.startTicks, d.startTicks, AVSEEK_FLAG_BYTE) < 0 &&
        av_seek_frame(d.format, -1, 0, AVSEEK_FLAG_BYTE) < 0) {
      return d.Fail("cannot go back to the start (" + AvError(r) + ")");
    }
  }
  // Drops frames and packets buffered from the old position, and lets a codec that was drained
  // accept packets again.
  avcodec_flush_buffers(d.codec);
  d.draining = false;
  d.lastTime = -1.0;
  pendingTime_ = 0.0;
  return {};
}

// Asks the codec for a frame first and feeds it a packet only when it wants more, because one
// packet may yield no frame yet or release several. The error count is local, so it starts afresh
// after each delivered frame.
Result<bool> VideoDecoder::DecodeNext() {
  Impl& d = *impl_;
  int bad = 0;
  int lastError = 0;
  for (;;) {
    const int got = avcodec_receive_frame(d.codec, d.pending);
    if (got == 0) {
      AVFrame* f = d.pending;
      if (f->width != info_.width || f->height != info_.height) {
        return d.Fail("a frame of " + std::to_string(f->width) + "x" + std::to_string(f->height) +
                      " in a video of " + std::to_string(info_.width) + "x" +
                      std::to_string(info_.height));
      }
      const std::int64_t ts = f->best_effort_timestamp;
      // Without a timestamp the frame is placed one step after the previous one. Otherwise, with a
      // base of 1/1000 and a start of 500, timestamp 540 becomes 0.04 seconds.
      double t =
          ts == AV_NOPTS_VALUE ? d.lastTime + d.frameStep : Seconds(ts - d.startTicks, d.timeBase);
      // Timestamps that go back (damaged files) would show an older frame over a newer one.
      if (!std::isfinite(t) || t <= d.lastTime) t = d.lastTime + d.frameStep;
      d.lastTime = t;
      pendingTime_ = std::max(t, 0.0);
      return true;
    }
    if (got == AVERROR_EOF) return false;
    if (got != AVERROR(EAGAIN)) {
      // Eight errors are tolerated while looking for one frame; the ninth ends decoding.
      if (++bad > kMaxBadPacketsInARow) return d.Fail("cannot decode (" + AvError(got) + ")");
      continue;
    }
    // A draining codec that has nothing to give is finished; reading on would loop forever.
    if (d.draining) return false;
    if (av_read_frame(d.format, d.packet) < 0) {
      // The null packet tells the codec that the input is over, so it releases the frames it was
      // holding back for reordering.
      avcodec_send_packet(d.codec, nullptr);
      d.draining = true;
      continue;
    }
    if (d.packet->stream_index != d.stream) {
      av_packet_unref(d.packet);
      continue;
    }
    const int sent = avcodec_send_packet(d.codec, d.packet);
    // The codec keeps its own reference to the data, so the packet is released whether or not it
    // was accepted.
    av_packet_unref(d.packet);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
      lastError = sent;
      if (++bad > kMaxBadPacketsInARow) {
        return d.Fail("cannot decode (" + AvError(lastError) + ")");
      }
    }
  }
}

void VideoDecoder::Present() {
  Impl& d = *impl_;
  // Moving a reference overwrites its target without freeing it, so the old picture is released
  // first. Afterwards the pending frame is blank and ready for DecodeNext; no pixels are copied.
  av_frame_unref(d.presented);
  av_frame_move_ref(d.presented, d.pending);
  hasPresented_ = true;
}

void VideoDecoder::ConvertPresented(Texture& target) {
  Impl& d = *impl_;
  if (!hasPresented_ || target.width <= 0 || target.height <= 0) return;
  const AVFrame* f = d.presented;
  target.pixels.resize(static_cast<std::size_t>(target.width) * target.height * 4);
  // Reuses the scaler while sizes and formats stay the same, and otherwise frees it and builds
  // another, so the result must replace d.sws.
  d.sws = sws_getCachedContext(d.sws, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                               target.width, target.height, AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr,
                               nullptr, nullptr);
  if (!d.sws) return;
  std::uint8_t* planes[4] = {target.pixels.data(), nullptr, nullptr, nullptr};
  const int strides[4] = {target.width * 4, 0, 0, 0};
  sws_scale(d.sws, f->data, f->linesize, 0, f->height, planes, strides);
  // Bumps the revision, so the renderer can tell that the pixels are new.
  target.MarkRectChanged(0, 0, target.width, target.height);
}

void VideoDecoder::SetSkipNonReference(bool skip) {
  impl_->codec->skip_frame = skip ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
}

Result<VideoInfo> ProbeVideo(const std::filesystem::path& path) {
  auto decoder = VideoDecoder::Open(path);
  if (!decoder) return decoder.error();
  // The info is copied into the result before the decoder, which owns it, is destroyed on return.
  return decoder.value()->info();
}

}  // namespace engine

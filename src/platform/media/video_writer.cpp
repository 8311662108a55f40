/*
 * Encodes pictures drawn by a callback into a video file, holding one RGBA picture at a time. The
 * settings are checked first, then the container, encoder and output file are set up in the order
 * FFmpeg needs: the encoder is opened before its parameters are copied to the stream, and the
 * header is written before the first packet. Each picture is converted to YUV, stamped with its
 * index and encoded, and the packets go on to the container. A local Writer owns the FFmpeg
 * objects, so an early return releases whatever exists by then.
 */
#include "platform/media/video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <string>
#include <vector>

#include "platform/media/picture_limits.h"

namespace engine {
namespace {

struct Writer {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  // Belongs to format and is freed with it.
  AVStream* stream = nullptr;
  bool fileOpen = false;

  // Works on a half-built writer, since these FFmpeg calls accept null. The file is closed before
  // the format context that holds its handle goes.
  ~Writer() {
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (format && fileOpen) avio_closep(&format->pb);
    avformat_free_context(format);
  }

  // Sends one frame (or the end, for nullptr) and writes every packet that comes out.
  int Encode(AVFrame* f) {
    int r = avcodec_send_frame(codec, f);
    while (r >= 0) {
      r = avcodec_receive_packet(codec, packet);
      // EAGAIN means the encoder wants another frame, EOF that it is drained: both are success.
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return 0;
      if (r < 0) return r;
      // Writing the header may change the stream's time base, so codec ticks are converted: at 25
      // fps and a stream base of 1/12800, frame 3 becomes 1536.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      r = av_interleaved_write_frame(format, packet);
    }
    return r;
  }
};

}  // namespace

Result<void> WriteVideo(const std::filesystem::path& path, const VideoWriteOptions& options,
                        const std::function<void(int, std::span<std::uint8_t>)>& draw) {
  const std::string label = path.string();
  auto fail = [&](const std::string& why) { return Error{label + ": " + why}; };
  if (std::string bad = media::CheckPictureSize(options.width, options.height); !bad.empty()) {
    return fail(bad);
  }
  // YUV420P keeps one chroma sample per 2x2 pixels.
  if (options.width % 2 != 0 || options.height % 2 != 0)
    return fail("width and height must be even");
  if (options.frameRate <= 0 || options.frameCount <= 0) return fail("no frames to write");
  Writer w;
  if (avformat_alloc_output_context2(&w.format, nullptr, nullptr, label.c_str()) < 0) {
    return fail("no container for this file extension");
  }
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  if (!encoder) return fail("no MPEG-4 encoder");
  w.stream = avformat_new_stream(w.format, nullptr);
  w.codec = avcodec_alloc_context3(encoder);
  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  if (!w.stream || !w.codec || !w.frame || !w.packet) return fail("out of memory");
  w.codec->width = options.width;
  w.codec->height = options.height;
  w.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick per frame, so a frame's index serves as its time stamp.
  w.codec->time_base = AVRational{1, options.frameRate};
  w.codec->framerate = AVRational{options.frameRate, 1};
  w.codec->gop_size = options.keyFrameInterval;
  w.codec->flags |= AV_CODEC_FLAG_QSCALE;
  // Fixed quality in lambda units, 118 per quantizer step: 2 gives 236.
  w.codec->global_quality = FF_QP2LAMBDA * options.quantizer;
  // Must be set before the encoder opens, which is when it builds its headers.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(w.codec, encoder, nullptr) < 0) return fail("cannot start the encoder");
  if (avcodec_parameters_from_context(w.stream->codecpar, w.codec) < 0)
    return fail("out of memory");
  w.stream->time_base = w.codec->time_base;
  w.stream->avg_frame_rate = w.codec->framerate;
  if (avio_open(&w.format->pb, label.c_str(), AVIO_FLAG_WRITE) < 0)
    return fail("cannot write the file");
  w.fileOpen = true;
  if (avformat_write_header(w.format, nullptr) < 0) return fail("cannot write the header");

  w.frame->format = w.codec->pix_fmt;
  w.frame->width = options.width;
  w.frame->height = options.height;
  if (av_frame_get_buffer(w.frame, 0) < 0) return fail("out of memory");
  w.sws =
      sws_getContext(options.width, options.height, AV_PIX_FMT_RGBA, options.width, options.height,
                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!w.sws) return fail("no RGBA to YUV conversion");
  // Reused for each frame: draw finds the previous picture in it.
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(options.width) * options.height * 4);
  for (int i = 0; i < options.frameCount; ++i) {
    draw(i, rgba);
    // The encoder may still hold the last buffer; this gives the frame a fresh one then.
    if (av_frame_make_writable(w.frame) < 0) return fail("out of memory");
    const std::uint8_t* planes[1] = {rgba.data()};
    const int strides[1] = {options.width * 4};
    sws_scale(w.sws, planes, strides, 0, options.height, w.frame->data, w.frame->linesize);
    w.frame->pts = i;
    if (w.Encode(w.frame) < 0) return fail("encoding failed");
  }
  // Flushes packets the encoder held back, before the trailer closes the file.
  if (w.Encode(nullptr) < 0) return fail("encoding failed");
  if (av_write_trailer(w.format) < 0) return fail("cannot finish the file");
  return {};
}

}  // namespace engine

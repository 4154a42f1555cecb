// The FFmpeg functions the movie decoder calls, loaded when the first movie
// opens. Linked at start, the four libraries bring over a hundred more with
// them (network, subtitle, codec and hardware libraries), whose mapping and
// start-up code cost the game more time before its first frame than anything
// else; a game that plays no movie never pays for them now.
//
// Rules: any thread may call LoadFFMpeg; the first call loads, later calls
// answer the same table. The libraries stay loaded until the process ends.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace VK50 {

#define VK50_FFMPEG_FUNCTIONS(X)                                                                                     \
  X(av_calloc) X(av_dict_free) X(av_dict_set_int) X(av_find_best_stream) X(av_frame_alloc) X(av_frame_free)          \
  X(av_frame_move_ref) X(av_frame_unref) X(av_free) X(av_freep) X(av_image_alloc) X(av_log_set_level) X(av_malloc)  \
  X(av_opt_get_int) X(av_packet_alloc) X(av_packet_free) X(av_packet_unref) X(av_read_frame) X(av_strdup)           \
  X(avcodec_alloc_context3) X(avcodec_find_decoder) X(avcodec_free_context) X(avcodec_open2)                        \
  X(avcodec_parameters_to_context) X(avcodec_receive_frame) X(avcodec_send_packet) X(avformat_alloc_context)         \
  X(avformat_close_input) X(avformat_find_stream_info) X(avformat_open_input) X(avio_alloc_context)                 \
  X(avio_context_free) X(sws_freeContext) X(sws_getContext) X(sws_scale)

// Each member has the name and type of the FFmpeg function it points to.
struct FFMpegLibrary {
#define VK50_FFMPEG_MEMBER(name) decltype(&::name) name = nullptr;
  VK50_FFMPEG_FUNCTIONS(VK50_FFMPEG_MEMBER)
#undef VK50_FFMPEG_MEMBER
};

// The loaded functions, or null (logged once) when a library or a function is
// missing; movies then fail to open.
const FFMpegLibrary* LoadFFMpeg();

}  // namespace VK50

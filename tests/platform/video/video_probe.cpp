/*
 * Reads a media file back through libavformat and libavcodec and records what came out of it.
 * ProbeVideoFile opens one decoder for the best video stream and one for the best audio stream
 * through OpenDecoder. It then reads every packet in file order, logs each one's timing and bytes
 * on its track, and sends it to that track's decoder. Drain collects the ready frames: it counts
 * pictures, converts the first one with ToRgb, and appends audio to the interleaved sound. After
 * the last packet both decoders are flushed, so frames they still hold are counted too.
 */
#include "video_probe.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Owns one codec context, freed when the Decoder leaves scope, even after a failed open. stream
// stays -1 when nothing was opened, so no packet's stream index matches it.
struct Decoder {
    ~Decoder() { avcodec_free_context(&context); }
    AVCodecContext* context = nullptr;
    int stream = -1;
};

// Returns true and leaves the track untouched when the file has no stream of this type. Returns
// false when no decoder exists or it will not open. Otherwise it fills the track from the stream's
// codec parameters.
bool OpenDecoder(AVFormatContext* file, AVMediaType type, Decoder* decoder, ProbedTrack* track) {
    const int index = av_find_best_stream(file, type, -1, -1, nullptr, 0);
    if (index < 0) return true;
    AVStream* stream = file->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return false;
    decoder->context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder->context, stream->codecpar);
    decoder->context->thread_count = 1;
    if (avcodec_open2(decoder->context, codec, nullptr) < 0) return false;
    decoder->stream = index;
    track->codec = codec->name;
    track->width = stream->codecpar->width;
    track->height = stream->codecpar->height;
    if (type == AVMEDIA_TYPE_VIDEO) {
        const char* name =
            av_get_pix_fmt_name(static_cast<AVPixelFormat>(stream->codecpar->format));
        track->pixelFormat = name ? name : "";
    }
    track->sampleRate = stream->codecpar->sample_rate;
    track->channels = stream->codecpar->ch_layout.nb_channels;
    if (stream->duration != AV_NOPTS_VALUE)
        track->duration = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
    return true;
}

// Adding 0.5 before the truncating cast rounds to nearest, so 100.4 gives 100 and 100.6 gives 101.
// Values outside 0 to 255 are pinned to the ends.
uint8_t Clamp(double v) {
    return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

// Expects 4:2:0 planes, with one chroma sample per 2x2 block, each read through its own linesize.
// Limited range is stretched to full: luma 16..235 by 255/219 and chroma around 128 by 255/224. So
// Y 235 with Cb and Cr at 128 gives 0xFFFFFF, and Y 16 gives black.
std::vector<uint32_t> ToRgb(const AVFrame* f) {
    std::vector<uint32_t> rgb(static_cast<size_t>(f->width) * f->height);
    for (int y = 0; y < f->height; ++y) {
        for (int x = 0; x < f->width; ++x) {
            const double l = (f->data[0][y * f->linesize[0] + x] - 16) * 255.0 / 219.0;
            const double cb = (f->data[1][(y / 2) * f->linesize[1] + x / 2] - 128) * 255.0 / 224.0;
            const double cr = (f->data[2][(y / 2) * f->linesize[2] + x / 2] - 128) * 255.0 / 224.0;
            const uint8_t r = Clamp(l + 1.5748 * cr);
            const uint8_t g = Clamp(l - 0.1873 * cb - 0.4681 * cr);
            const uint8_t b = Clamp(l + 1.8556 * cb);
            rgb[static_cast<size_t>(y) * f->width + x] = uint32_t{r} << 16 | uint32_t{g} << 8 | b;
        }
    }
    return rgb;
}

void Append(std::vector<uint8_t>* to, const void* bytes, size_t size) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    to->insert(to->end(), p, p + size);
}

void Drain(Decoder& d, AVFrame* frame, ProbedFile* probe) {
    while (avcodec_receive_frame(d.context, frame) == 0) {
        if (d.context->codec_type == AVMEDIA_TYPE_VIDEO) {
            // Only the very first decoded picture is kept, and only if it is YUV420P. If that
            // first picture has another format, firstPicture stays empty for good.
            if (probe->video.decoded == 0 && frame->format == AV_PIX_FMT_YUV420P)
                probe->firstPicture = ToRgb(frame);
            ++probe->video.decoded;
        } else {
            const int channels = frame->ch_layout.nb_channels;
            // Samples go frame by frame with channels interleaved. Formats other than planar float
            // add zeros so the length still matches, and decoded counts sample frames, not single
            // values.
            for (int i = 0; i < frame->nb_samples; ++i)
                for (int c = 0; c < channels; ++c)
                    probe->sound.push_back(
                        frame->format == AV_SAMPLE_FMT_FLTP
                            ? reinterpret_cast<const float*>(frame->extended_data[c])[i]
                            : 0.0f);
            probe->audio.decoded += frame->nb_samples;
        }
        av_frame_unref(frame);
    }
}

}  // namespace

ProbedFile ProbeVideoFile(const std::string& path) {
    ProbedFile probe;
    AVFormatContext* file = nullptr;
    // The file: prefix makes libavformat treat the path as a local file.
    if (avformat_open_input(&file, ("file:" + path).c_str(), nullptr, nullptr) < 0) {
        probe.error = "cannot open " + path;
        return probe;
    }
    // Closes the input on every return from here on. The decoders declared later are destroyed
    // before it.
    std::unique_ptr<AVFormatContext*, void (*)(AVFormatContext**)> closer(&file,
                                                                          avformat_close_input);
    if (avformat_find_stream_info(file, nullptr) < 0) {
        probe.error = "no stream information";
        return probe;
    }
    probe.tracks = static_cast<int>(file->nb_streams);
    if (file->duration != AV_NOPTS_VALUE)
        probe.duration = static_cast<double>(file->duration) / AV_TIME_BASE;
    Decoder video, audio;
    if (!OpenDecoder(file, AVMEDIA_TYPE_VIDEO, &video, &probe.video) ||
        !OpenDecoder(file, AVMEDIA_TYPE_AUDIO, &audio, &probe.audio)) {
        probe.error = "no decoder";
        return probe;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int code = 0;
    while ((code = av_read_frame(file, packet)) == 0) {
        Decoder* d = packet->stream_index == video.stream   ? &video
                     : packet->stream_index == audio.stream ? &audio
                                                            : nullptr;
        if (d) {
            ProbedTrack& track = d == &video ? probe.video : probe.audio;
            // Each logged packet is 24 bytes of pts, dts and duration in native byte order,
            // followed by its data.
            const int64_t timing[3] = {packet->pts, packet->dts, packet->duration};
            Append(&track.packets, timing, sizeof(timing));
            Append(&track.packets, packet->data, static_cast<size_t>(packet->size));
            if (avcodec_send_packet(d->context, packet) == 0) Drain(*d, frame, &probe);
        }
        av_packet_unref(packet);
    }
    // Any stop other than end of file marks the probe. The decoders are still flushed and
    // everything gathered so far is kept.
    if (code != AVERROR_EOF) probe.error = "read error";
    for (Decoder* d : {&video, &audio}) {
        if (!d->context) continue;
        // The empty packet puts the decoder into draining, so Drain collects the frames it held
        // back.
        avcodec_send_packet(d->context, nullptr);
        Drain(*d, frame, &probe);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    return probe;
}

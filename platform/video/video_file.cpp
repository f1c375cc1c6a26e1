/*
 * Writes an MP4 with H.264 video and AAC sound through libavformat and libavcodec, with all state
 * in VideoFile's Impl. Create runs Impl::Open, which checks the format, finds both encoders,
 * builds the container on the ".part" name, sets up video and then audio, and writes the header.
 * AddFrame scales a picture into the one reusable YUV frame and hands it to Encode. AddSound
 * buffers interleaved samples in pending and encodes them one encoder frame at a time. Finish
 * encodes the remainder, drains both encoders, writes the trailer and renames the file, and the
 * first failure is kept in error so later AddFrame, AddSound or Finish calls return false.
 */
#include "platform/video/video_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "yuv_scaler.h"

namespace {

constexpr const char* kVideoEncoder = "libx264";
constexpr const char* kAudioEncoder = "aac";
constexpr int64_t kAudioBitRate = 192000;
// OpenVideo multiplies this by the frame rate, so 60 frames per second gives a key frame every 120
// frames.
constexpr int kKeyFrameSeconds = 2;

// Turns a negative libav result code into its message text for Fail.
std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// Deleters for the unique_ptr aliases below, each passing the pointer to the matching libav free
// call.
struct CodecFree {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using CodecContext = std::unique_ptr<AVCodecContext, CodecFree>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

// Adds the time from construction to destruction to a total.
class Stopwatch {
public:
    // Timing starts here and the destructor adds the elapsed seconds, so a block scope around a
    // call charges exactly that call to the total.
    explicit Stopwatch(double* total) : total_(total), start_(std::chrono::steady_clock::now()) {}
    ~Stopwatch() {
        *total_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    Stopwatch(const Stopwatch&) = delete;
    Stopwatch& operator=(const Stopwatch&) = delete;

private:
    double* total_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace

struct VideoFile::Impl {
    // The output is closed and the container freed in every case, and the codec contexts, frames
    // and packet go with their unique_ptrs after this body. The ".part" file is removed only if
    // avio_open made it (created) and Finish did not rename it, so a failed or abandoned file
    // leaves nothing behind.
    ~Impl() {
        if (container) {
            // avio_closep nulls pb, so after Finish has closed the file this close is skipped.
            if (container->pb) avio_closep(&container->pb);
            avformat_free_context(container);
        }
        if (created && !finished) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
        }
    }

    // Only the first message is kept, since later failures usually follow from it; returning false
    // lets callers write return Fail(...).
    bool Fail(const std::string& text) {
        if (error.empty()) error = text;
        return false;
    }
    bool Fail(const std::string& what, int code) { return Fail(what + ": " + AvError(code)); }

    bool Open(const std::string& path, const VideoFileFormat& wanted);
    bool OpenVideo(const AVCodec* codec);
    bool OpenAudio(const AVCodec* codec);
    bool EncodeSound(int frameCount);
    // Sends a frame (null: the end) and writes the packets that come out.
    bool Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame, double* encodeTime);

    VideoFileFormat format;
    std::string target;
    std::string temporary;
    AVFormatContext* container = nullptr;
    CodecContext video;
    CodecContext audio;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    Frame picture;
    Frame sound;
    Packet packet;
    YuvScaler scaler;
    std::vector<int16_t> pending;  // interleaved samples short of one encoder frame
    // Pictures encoded so far, which is also the next picture's pts.
    int64_t frames = 0;
    int64_t soundFrames = 0;  // given to AddSound
    // Sample frames handed to the encoder so far, which is also the next sound frame's pts in the
    // 1/sampleRate time base.
    int64_t soundEncoded = 0;
    // Set once avio_open has made the ".part" file; finished is set only after the rename
    // succeeds.
    bool created = false;
    bool finished = false;
    std::string error;
    VideoFileTimes times;
};

bool VideoFile::Impl::OpenVideo(const AVCodec* codec) {
    video.reset(avcodec_alloc_context3(codec));
    if (!video) return Fail("Out of memory");
    AVCodecContext* c = video.get();
    c->width = format.width;
    c->height = format.height;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    // With a time base of one frame, a picture's pts is simply its index, as AddFrame sets it.
    c->time_base = AVRational{1, format.framesPerSecond};
    c->framerate = AVRational{format.framesPerSecond, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    c->gop_size = format.framesPerSecond * kKeyFrameSeconds;
    // Limited range and BT.709 match what YuvScaler writes, so the colours are decoded the way
    // they were converted.
    c->color_range = AVCOL_RANGE_MPEG;
    c->colorspace = AVCOL_SPC_BT709;
    c->color_primaries = AVCOL_PRI_BT709;
    c->color_trc = AVCOL_TRC_BT709;
    // A fixed thread count: x264's output depends on the count, so it must
    // not follow the machine's cores.
    c->thread_count = kThreads;
    if (container->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(c->priv_data, "preset", kPreset, 0);
    av_opt_set_int(c->priv_data, "qp", kQuantizer, 0);
    if (const int code = avcodec_open2(c, codec, nullptr); code < 0)
        return Fail("Could not start the H.264 encoder", code);

    // One picture is allocated here and refilled for every AddFrame.
    picture.reset(av_frame_alloc());
    if (!picture) return Fail("Out of memory");
    picture->format = c->pix_fmt;
    picture->width = c->width;
    picture->height = c->height;
    if (const int code = av_frame_get_buffer(picture.get(), 0); code < 0)
        return Fail("Could not allocate a picture", code);

    videoStream = avformat_new_stream(container, nullptr);
    if (!videoStream) return Fail("Out of memory");
    // avformat_write_header may replace this time base with the muxer's own, which is why Encode
    // rescales every packet.
    videoStream->time_base = c->time_base;
    videoStream->avg_frame_rate = c->framerate;
    if (const int code = avcodec_parameters_from_context(videoStream->codecpar, c); code < 0)
        return Fail("Could not set up the video track", code);
    return true;
}

bool VideoFile::Impl::OpenAudio(const AVCodec* codec) {
    audio.reset(avcodec_alloc_context3(codec));
    if (!audio) return Fail("Out of memory");
    AVCodecContext* c = audio.get();
    // The encoder takes planar float, and EncodeSound converts the 16-bit interleaved input into
    // it.
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = format.sampleRate;
    av_channel_layout_default(&c->ch_layout, format.channels);
    c->bit_rate = kAudioBitRate;
    c->time_base = AVRational{1, format.sampleRate};
    // Together with the container's flag set in Open, this keeps the output identical for
    // identical input.
    c->flags |= AV_CODEC_FLAG_BITEXACT;
    // The fast coder: at this bit rate as good as the default, and a third
    // of its time.
    av_opt_set(c->priv_data, "aac_coder", "fast", 0);
    if (container->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int code = avcodec_open2(c, codec, nullptr); code < 0)
        return Fail("Could not start the AAC encoder", code);

    sound.reset(av_frame_alloc());
    if (!sound) return Fail("Out of memory");
    sound->format = c->sample_fmt;
    // avcodec_open2 has filled in frame_size, the samples per channel of each full frame; AddSound
    // and Finish cut the sound to this size.
    sound->nb_samples = c->frame_size;
    sound->sample_rate = c->sample_rate;
    if (av_channel_layout_copy(&sound->ch_layout, &c->ch_layout) < 0) return Fail("Out of memory");
    if (const int code = av_frame_get_buffer(sound.get(), 0); code < 0)
        return Fail("Could not allocate a sound frame", code);

    audioStream = avformat_new_stream(container, nullptr);
    if (!audioStream) return Fail("Out of memory");
    audioStream->time_base = c->time_base;
    if (const int code = avcodec_parameters_from_context(audioStream->codecpar, c); code < 0)
        return Fail("Could not set up the sound track", code);
    return true;
}

bool VideoFile::Impl::Open(const std::string& path, const VideoFileFormat& wanted) {
    format = wanted;
    // 4:2:0 chroma covers 2 x 2 blocks, so 1280 x 960 passes and 1279 x 960 is refused.
    if (format.width < 2 || format.height < 2 || format.width % 2 || format.height % 2)
        return Fail("The picture size must be even numbers of pixels");
    if (format.framesPerSecond < 1 || format.sampleRate < 1 || format.channels < 1 ||
        format.channels > 2)
        return Fail("Unsupported frame rate or sound format");
    const AVCodec* videoCodec = avcodec_find_encoder_by_name(kVideoEncoder);
    if (!videoCodec) return Fail("No H.264 encoder: this libavcodec was built without libx264");
    const AVCodec* audioCodec = avcodec_find_encoder_by_name(kAudioEncoder);
    if (!audioCodec) return Fail("No AAC encoder in this libavcodec");

    target = path;
    temporary = path + ".part";
    std::error_code ec;
    // Turned away before any encoding, since Finish's rename puts the file at this name.
    if (std::filesystem::is_directory(target, ec))
        return Fail("Could not write " + target + ": it is a folder");

    // "file:" keeps a name with a colon from being taken for a protocol.
    const std::string url = "file:" + temporary;
    if (const int code = avformat_alloc_output_context2(&container, nullptr, "mp4", url.c_str());
        code < 0)
        return Fail("Could not set up an MP4 file", code);
    container->flags |= AVFMT_FLAG_BITEXACT;
    // Video is set up first, so it becomes stream 0 and audio stream 1.
    if (!OpenVideo(videoCodec) || !OpenAudio(audioCodec)) return false;
    packet.reset(av_packet_alloc());
    if (!packet) return Fail("Out of memory");

    // The file is opened only after both encoders and tracks are set up, so a missing encoder or a
    // setup failure leaves no file on disk.
    if (const int code = avio_open(&container->pb, url.c_str(), AVIO_FLAG_WRITE); code < 0)
        return Fail("Could not write " + temporary, code);
    created = true;
    AVDictionary* options = nullptr;
    // The index goes first, so players can start before the whole file is read.
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int code = avformat_write_header(container, &options);
    av_dict_free(&options);
    if (code < 0) return Fail("Could not write " + temporary, code);
    return true;
}

bool VideoFile::Impl::Encode(AVCodecContext* codec, AVStream* stream, AVFrame* frame,
                             double* encodeTime) {
    {
        Stopwatch watch(encodeTime);
        // A null frame starts draining, after which the encoder returns its buffered packets and
        // then AVERROR_EOF.
        if (const int code = avcodec_send_frame(codec, frame); code < 0)
            return Fail("Encoding failed", code);
    }
    // One frame can yield zero or several packets, so packets are received until the encoder asks
    // for more input (EAGAIN) or has none left (EOF), and both end the call successfully.
    for (;;) {
        int code = 0;
        {
            Stopwatch watch(encodeTime);
            code = avcodec_receive_packet(codec, packet.get());
        }
        if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
        if (code < 0) return Fail("Encoding failed", code);
        // From here to the next round counts as writing time, kept apart from encoding.
        Stopwatch watch(&times.write);
        // A video packet without a duration is given one frame, in the codec time base, before the
        // rescale below.
        if (codec == video.get() && packet->duration == 0) packet->duration = 1;
        av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The interleaving writer takes the packet's data and leaves the packet blank, so the same
        // packet is received into on the next round.
        code = av_interleaved_write_frame(container, packet.get());
        if (code < 0) return Fail("Could not write " + temporary, code);
    }
}

bool VideoFile::Impl::EncodeSound(int frameCount) {
    {
        Stopwatch watch(&times.encodeAudio);
        // The encoder may still hold the previous buffer; make_writable gives a fresh one instead
        // of overwriting it.
        if (const int code = av_frame_make_writable(sound.get()); code < 0)
            return Fail("Encoding failed", code);
        // This is frame_size except for a short last frame from Finish.
        sound->nb_samples = frameCount;
        const int channels = format.channels;
        // Deinterleaves and scales: sample i of channel ch sits at i x channels + ch, so in stereo
        // i = 3, ch = 1 reads index 7. Dividing by 32768 maps -32768..32767 to -1.0 up to just
        // under 1.0.
        for (int ch = 0; ch < channels; ++ch) {
            auto* plane = reinterpret_cast<float*>(sound->data[ch]);
            for (int i = 0; i < frameCount; ++i)
                plane[i] =
                    static_cast<float>(pending[static_cast<size_t>(i) * channels + ch]) / 32768.0f;
        }
        // The consumed samples leave from the front, and any remainder waits for the next frame.
        pending.erase(pending.begin(),
                      pending.begin() + static_cast<ptrdiff_t>(frameCount) * channels);
        sound->pts = soundEncoded;
        soundEncoded += frameCount;
    }
    return Encode(audio.get(), audioStream, sound.get(), &times.encodeAudio);
}

VideoFile::VideoFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

VideoFile::~VideoFile() = default;

std::unique_ptr<VideoFile> VideoFile::Create(const std::string& path, const VideoFileFormat& format,
                                             std::string* error) {
    // Failures come back as results; the libraries' own chatter stays quiet.
    av_log_set_level(AV_LOG_ERROR);
    auto impl = std::make_unique<Impl>();
    if (!impl->Open(path, format)) {
        if (error) *error = impl->error;
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<VideoFile>(new VideoFile(std::move(impl)));
}

bool VideoFile::AddFrame(const uint32_t* pixels, int width, int height) {
    Impl& f = *impl_;
    // After a failure or after Finish nothing more is accepted, and the first error stays in
    // Error.
    if (!f.error.empty() || f.finished) return false;
    if (!pixels || width <= 0 || height <= 0) return f.Fail("No picture to add");
    {
        Stopwatch watch(&f.times.scale);
        // As in EncodeSound, a fresh buffer is taken if the encoder still refers to the last one.
        if (const int code = av_frame_make_writable(f.picture.get()); code < 0)
            return f.Fail("Encoding failed", code);
        YuvPlanes planes;
        planes.y = f.picture->data[0];
        planes.u = f.picture->data[1];
        planes.v = f.picture->data[2];
        planes.yStride = f.picture->linesize[0];
        planes.uStride = f.picture->linesize[1];
        planes.vStride = f.picture->linesize[2];
        planes.width = f.format.width;
        planes.height = f.format.height;
        // A source of any size is scaled onto the format's size.
        f.scaler.Scale(pixels, width, height, planes);
        // pts is the count before this frame and frames grows only once the encoder has taken it,
        // so a failure leaves no gap in the numbering.
        f.picture->pts = f.frames;
    }
    if (!f.Encode(f.video.get(), f.videoStream, f.picture.get(), &f.times.encodeVideo))
        return false;
    ++f.frames;
    return true;
}

bool VideoFile::AddSound(const int16_t* samples, size_t frameCount) {
    Impl& f = *impl_;
    if (!f.error.empty() || f.finished) return false;
    // Zero frames succeeds at once, even with null samples.
    if (frameCount == 0) return true;
    if (!samples) return f.Fail("No sound to add");
    const int frameSize = f.audio->frame_size;
    f.pending.insert(f.pending.end(), samples, samples + frameCount * f.format.channels);
    // Counts frames given, including those still waiting in pending.
    f.soundFrames += static_cast<int64_t>(frameCount);
    // Example: frame_size 1024, stereo, pending empty, 1500 frames added gives 3000 samples, which
    // is at least 2048, so one frame is encoded and 952 samples (476 frames) wait for later.
    while (f.pending.size() >= static_cast<size_t>(frameSize) * f.format.channels)
        if (!f.EncodeSound(frameSize)) return false;
    return true;
}

bool VideoFile::Finish() {
    Impl& f = *impl_;
    // A second Finish after success returns true without writing anything.
    if (f.finished) return f.error.empty();
    if (!f.error.empty()) return false;
    const int channels = f.format.channels;
    if (!f.pending.empty()) {
        // A short last frame where the encoder takes one, else silence fills it.
        int count = static_cast<int>(f.pending.size() / channels);
        // Continuing the example: with 476 frames pending and an encoder that cannot take a short
        // frame, pending is padded with zeros to 2048 samples and a full 1024-frame frame is
        // encoded.
        if (!(f.audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME)) {
            f.pending.resize(static_cast<size_t>(f.audio->frame_size) * channels, 0);
            count = f.audio->frame_size;
        }
        if (!f.EncodeSound(count)) return false;
    }
    // Null frames drain both encoders, video first and then audio.
    if (!f.Encode(f.video.get(), f.videoStream, nullptr, &f.times.encodeVideo) ||
        !f.Encode(f.audio.get(), f.audioStream, nullptr, &f.times.encodeAudio))
        return false;
    {
        Stopwatch watch(&f.times.write);
        if (const int code = av_write_trailer(f.container); code < 0)
            return f.Fail("Could not write " + f.temporary, code);
        // The file is closed before the rename, so all data has left libav's buffers by the time
        // the file gets its name.
        if (const int code = avio_closep(&f.container->pb); code < 0)
            return f.Fail("Could not write " + f.temporary, code);
    }
    std::error_code ec;
    std::filesystem::rename(f.temporary, f.target, ec);
    if (ec)
        return f.Fail("Could not rename " + f.temporary + " to " + f.target + ": " + ec.message());
    // Set only after the rename, so after any failure above the destructor still removes the
    // ".part" file.
    f.finished = true;
    return true;
}

const std::string& VideoFile::Error() const {
    return impl_->error;
}

// Pictures the encoder accepted.
int64_t VideoFile::Frames() const {
    return impl_->frames;
}

// Sample frames given to AddSound, counting those not yet encoded.
int64_t VideoFile::SoundFrames() const {
    return impl_->soundFrames;
}

const VideoFileTimes& VideoFile::Times() const {
    return impl_->times;
}

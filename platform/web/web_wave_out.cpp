/*
 * Plays 16-bit PCM through the page's Web Audio context. Each written buffer is converted and
 * scheduled at once as its own source, placed end to end with the others, while the C++ side keeps
 * the same buffers in a queue in written order. When a source ends, the page calls cw_wave_played,
 * and Played completes that buffer and any before it through the device callback. Pause and
 * Restart suspend and resume the context, and Reset stops the page's sources and completes the
 * queue itself. GetPosition asks the page how many frames have been heard.
 */
#include "platform/web/web_wave_out.h"

#include <emscripten.h>

#include <algorithm>

// The page's side: one audio state per device, keyed by the device's
// address. Sample counts are kept per scheduled buffer, so that the heard
// position stays right across a gap (a buffer written late starts a little
// later than the one before it ended).
// clang-format off
EM_JS(int, CwWaveOpen, (void* device), {
    var ctx = Module.cwAudioContext;
    if (!ctx) return 0;
    Module.cwWave = Module.cwWave || {};
    Module.cwWave[device] = {ctx: ctx, next: 0, frames: 0, sources: new Map(), segments: []};
    return 1;
});

// Scheduling happens during Write. A buffer with no whole frame is reported played at once, inside
// Write, after the queue already holds it.
EM_JS(void, CwWaveSchedule, (void* device, void* header, const int16_t* data, int32_t bytes,
                             int32_t channels, int32_t rate), {
    var w = Module.cwWave[device];
    var ctx = w.ctx;
    var frames = Math.floor(bytes / (2 * channels));
    if (frames <= 0) { Module._cw_wave_played(device, header); return; }
    var buffer = ctx.createBuffer(channels, frames, rate);
    var pcm = HEAP16.subarray(data >> 1, (data >> 1) + frames * channels);
    for (var c = 0; c < channels; ++c) {
        var out = buffer.getChannelData(c);
        // Interleaved samples are split by channel and scaled to -1..1, so -16384 becomes -0.5.
        for (var i = 0; i < frames; ++i) out[i] = pcm[i * channels + c] / 32768;
    }
    var source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(ctx.destination);
    var at = Math.max(w.next, ctx.currentTime + 0.05);
    source.start(at);
    w.segments.push({at: at, first: w.frames, frames: frames, rate: rate});
    w.next = at + frames / rate;
    w.frames += frames;
    source.onended = function() {
        w.sources.delete(header);
        Module._cw_wave_played(device, header);
    };
    w.sources.set(header, source);
});

EM_JS(void, CwWaveStop, (void* device), {
    var w = Module.cwWave && Module.cwWave[device];
    if (!w) return;
    w.sources.forEach(function(source) {
        // Detaching onended keeps stopped sources from reporting buffers that Reset completes
        // itself.
        source.onended = null;
        try { source.stop(); } catch (e) {}
    });
    w.sources.clear();
    w.next = 0;
});

EM_JS(void, CwWaveClose, (void* device), {
    if (Module.cwWave) delete Module.cwWave[device];
});

EM_JS(void, CwWaveHold, (void* device, int hold), {
    var w = Module.cwWave && Module.cwWave[device];
    if (!w) return;
    if (hold) w.ctx.suspend(); else w.ctx.resume();
});

// Example: a segment starting at frame 44100 at 2.0 s, with 22050 frames at 44100 Hz, gives 48510
// at 2.1 s after latency. It never gives more than 66150 while it is the last segment or the next
// one has not started.
EM_JS(double, CwWaveHeard, (void* device), {
    var w = Module.cwWave && Module.cwWave[device];
    if (!w) return 0;
    var latency = w.ctx.outputLatency || w.ctx.baseLatency || 0;
    var now = w.ctx.currentTime - latency;
    while (w.segments.length > 1 && w.segments[1].at <= now) w.segments.shift();
    var s = w.segments[0];
    if (!s || now < s.at) return s ? s.first : 0;
    return s.first + Math.min((now - s.at) * s.rate, s.frames);
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void cw_wave_played(void* device, void* header) {
    static_cast<WebWaveOut*>(device)->Played(static_cast<WaveHeader*>(header));
}

WebWaveOut::~WebWaveOut() {
    Close();
}

// Only the sample size and channel count are tested; opening fails when the page has no audio
// context.
bool WebWaveOut::Open(int, const WaveFormat& format, WaveOutCallback callback, void* instance) {
    if (open_ || format.bitsPerSample != 16 || format.channels < 1 || format.channels > 2)
        return false;
    if (!CwWaveOpen(this)) return false;
    open_ = true;
    paused_ = false;
    format_ = format;
    callback_ = callback;
    instance_ = instance;
    heardFrames_ = 0;
    return true;
}

void WebWaveOut::Pause() {
    if (!open_ || paused_) return;
    paused_ = true;
    CwWaveHold(this, 1);
}

bool WebWaveOut::Prepare(WaveHeader* header) {
    if (!header) return false;
    header->flags |= WHDR_PREPARED;
    header->flags &= ~WHDR_DONE;
    return true;
}

void WebWaveOut::Restart() {
    if (!open_ || !paused_) return;
    paused_ = false;
    CwWaveHold(this, 0);
}

bool WebWaveOut::Write(WaveHeader* header) {
    if (!open_ || !header || !(header->flags & WHDR_PREPARED)) return false;
    header->flags = (header->flags & ~WHDR_DONE) | WHDR_INQUEUE;
    header->next = nullptr;
    if (tail_)
        tail_->next = header;
    else
        head_ = header;
    tail_ = header;
    // The buffer is scheduled straight away, so the page plays it when the previous buffer ends or
    // 50 ms from now, whichever is later.
    Schedule(header);
    return true;
}

void WebWaveOut::Schedule(WaveHeader* header) {
    CwWaveSchedule(this, header, reinterpret_cast<const int16_t*>(header->data),
                   static_cast<int32_t>(header->bufferLength),
                   static_cast<int32_t>(format_.channels),
                   static_cast<int32_t>(format_.samplesPerSec));
}

void WebWaveOut::Played(WaveHeader* header) {
    // Buffers end in the order they were written; one that ends is done
    // together with any still before it.
    bool inQueue = false;
    // Scanning first means that a report for a buffer no longer queued, as after a Reset, does
    // nothing.
    for (WaveHeader* h = head_; h; h = h->next) inQueue = inQueue || h == header;
    if (!inQueue) return;
    while (head_) {
        WaveHeader* done = head_;
        head_ = head_->next;
        if (!head_) tail_ = nullptr;
        Complete(done);
        if (done == header) break;
    }
}

void WebWaveOut::Complete(WaveHeader* header) {
    header->next = nullptr;
    header->flags = (header->flags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (callback_) callback_(this, WOM_DONE, instance_, reinterpret_cast<uintptr_t>(header), 0);
}

void WebWaveOut::Reset() {
    if (!open_) return;
    // Stops the sources first so that no report for these buffers arrives after they are completed
    // here.
    CwWaveStop(this);
    while (head_) {
        WaveHeader* done = head_;
        head_ = head_->next;
        Complete(done);
    }
    tail_ = nullptr;
}

bool WebWaveOut::Unprepare(WaveHeader* header) {
    if (!header || (header->flags & WHDR_INQUEUE)) return false;
    header->flags &= ~WHDR_PREPARED;
    return true;
}

void WebWaveOut::Close() {
    if (!open_) return;
    Reset();
    // Resumes a context this device suspended, so it is not left suspended once the device is
    // gone.
    if (paused_) CwWaveHold(this, 0);
    CwWaveClose(this);
    open_ = false;
}

bool WebWaveOut::GetPosition(WavePosition* position) {
    if (!open_ || !position) return false;
    // Taking the maximum keeps the reported position from going backwards, as it could when the
    // latency estimate changes.
    heardFrames_ = std::max(heardFrames_, static_cast<uint64_t>(CwWaveHeard(this)));
    position->consumed = heardFrames_;
    position->held = 0;
    return true;
}

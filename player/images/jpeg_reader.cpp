#include "jpeg_reader.h"

#include <csetjmp>
#include <cstddef>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "bounded_stream.h"

namespace {

constexpr int kLibraryVersion = 62;
constexpr size_t kInputChunk = 4096;
// Enough for a progressive picture of the largest accepted size.
constexpr long kMaxLibraryMemory = 1536L * 1024 * 1024;
// Far more scans than any encoder writes; bounds the work a hostile
// progressive file can ask for.
constexpr int kMaxScans = 1000;

struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf back;
};

void ExitToReader(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(errors->back, 1);
}

void Silent(j_common_ptr) {}

// Source manager that reads at most the picture's bytes from the stream.
struct BoundedSource {
    jpeg_source_mgr base;
    BoundedStream* in;
    bool endInserted;
    JOCTET buffer[kInputChunk];
};

// Warnings are not printed. Running out of bytes inside entropy-coded data
// means pixels are missing: that is an error, not a picture with a grey
// remainder.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0 || cinfo->err->msg_code != JWRN_HIT_MARKER) return;
    auto* source = reinterpret_cast<BoundedSource*>(reinterpret_cast<j_decompress_ptr>(cinfo)->src);
    if (source->endInserted) ERREXIT(cinfo, JERR_INPUT_EOF);
}

void InitSource(j_decompress_ptr) {}

boolean FillInput(j_decompress_ptr cinfo) {
    auto* source = reinterpret_cast<BoundedSource*>(cinfo->src);
    size_t got = source->in->ReadSome(source->buffer, kInputChunk);
    if (got == 0) {
        // Out of bytes between markers (a missing end marker): end the
        // picture there, once, as libjpeg's own file source does.
        if (source->endInserted) ERREXIT(cinfo, JERR_INPUT_EOF);
        source->endInserted = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        got = 2;
    }
    source->base.next_input_byte = source->buffer;
    source->base.bytes_in_buffer = got;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    auto* source = reinterpret_cast<BoundedSource*>(cinfo->src);
    while (count > static_cast<long>(source->base.bytes_in_buffer)) {
        count -= static_cast<long>(source->base.bytes_in_buffer);
        FillInput(cinfo);
    }
    if (count > 0) {
        source->base.next_input_byte += count;
        source->base.bytes_in_buffer -= static_cast<size_t>(count);
    }
}

void TermSource(j_decompress_ptr) {}

void LimitScans(j_common_ptr cinfo) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (decompress->input_scan_number > kMaxScans) ERREXIT(cinfo, JERR_NOT_COMPILED);
}

// Everything touched after setjmp lives here, outside the jumping frame.
struct JpegState {
    jpeg_decompress_struct cinfo{};
    ErrorManager errors{};
    BoundedSource source{};
    jpeg_progress_mgr progress{};
    bool created = false;
};

bool Decode(JpegState& state, DecodedImage* image) {
    jpeg_decompress_struct& cinfo = state.cinfo;
    if (setjmp(state.errors.back)) return false;

    jpeg_CreateDecompress(&cinfo, kLibraryVersion, sizeof(cinfo));
    state.created = true;
    cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
    state.progress.progress_monitor = LimitScans;
    cinfo.progress = &state.progress;
    cinfo.src = &state.source.base;

    jpeg_read_header(&cinfo, TRUE);
    jpeg_calc_output_dimensions(&cinfo);
    if (cinfo.output_components != 3) return false;
    if (cinfo.output_width > static_cast<JDIMENSION>(kMaxPictureSide) ||
        cinfo.output_height > static_cast<JDIMENSION>(kMaxPictureSide))
        return false;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) return false;

    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * 3, 1);
    if (!image->Allocate(static_cast<int32_t>(cinfo.output_width),
                         static_cast<int32_t>(cinfo.output_height)))
        return false;
    while (cinfo.output_scanline < cinfo.output_height) {
        uint32_t* out = image->Row(static_cast<int32_t>(cinfo.output_scanline));
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1) return false;
        const JSAMPLE* src = row[0];
        for (JDIMENSION x = 0; x < cinfo.output_width; ++x, src += 3)
            out[x] =
                static_cast<uint32_t>(src[0]) << 16 | static_cast<uint32_t>(src[1]) << 8 | src[2];
    }
    jpeg_finish_decompress(&cinfo);
    return true;
}

}  // namespace

bool ReadJpeg(FILE* stream, int64_t limit, DecodedImage* image) {
    image->Reset();
    BoundedStream in(stream, limit);
    JpegState state;
    state.cinfo.err = jpeg_std_error(&state.errors.base);
    state.errors.base.error_exit = ExitToReader;
    state.errors.base.output_message = Silent;
    state.errors.base.emit_message = OnMessage;
    state.source.in = &in;
    state.source.base.init_source = InitSource;
    state.source.base.fill_input_buffer = FillInput;
    state.source.base.skip_input_data = SkipInput;
    state.source.base.resync_to_restart = jpeg_resync_to_restart;
    state.source.base.term_source = TermSource;

    const bool ok = Decode(state, image);
    if (state.created) jpeg_destroy_decompress(&state.cinfo);
    if (!ok) image->Reset();
    return ok;
}

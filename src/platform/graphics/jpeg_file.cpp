#include "platform/graphics/jpeg_file.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <sys/stat.h>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/graphics/image_decode.h"
#include "platform/regular_file.h"

namespace km::platform {
namespace {

// Rows of 24-bit pixels padded to a multiple of 4 bytes, as the adapter's buffers come.
constexpr std::ptrdiff_t PaddedStride(int width) { return (static_cast<std::ptrdiff_t>(width) * 3 + 3) / 4 * 4; }

// libjpeg reports fatal errors by calling error_exit, which must not return; ours longjmps
// back to the phase function that called setjmp. Everything that has to survive the jump
// lives in these plain structs, and the functions that call setjmp own no C++ objects.
struct ErrorState {
    jpeg_error_mgr pub;  // first member: libjpeg hands out a pointer to it
    std::jmp_buf jump;
    bool fatal;
    bool damaged;    // picture data missing or corrupt: decoding stopped there
    bool cancelled;  // stopped for Cancel: not a fault, nothing to report
    char text[JMSG_LENGTH_MAX];
};

void OnFatal(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorState*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    err->fatal = true;
    std::longjmp(err->jump, 1);
}

// Ends decoding now, as a fatal error would: the phase that called setjmp gives up.
[[noreturn]] void StopDamaged(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorState*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->text);
    err->damaged = true;
    std::longjmp(err->jump, 1);
}

// libjpeg only warns when picture data is missing or corrupt and goes on with grey blocks: the
// file ends, a marker stands where the scan still wanted bits, a restart marker is missing, a
// code matches nothing. Each loses part of the picture, whatever marker follows, so decoding
// stops at once (no long decode of garbage). Warnings that lose nothing, such as extra bytes
// before a marker, pass. A file that ends after its last scan (EOI missing, as some cameras
// write) loses nothing either.
void OnMessage(j_common_ptr cinfo, int level) {
    if (level >= 0 || !cinfo->is_decompressor) return;  // trace output; the encoder never warns so
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
        if (dinfo->input_iMCU_row + 1 < dinfo->total_iMCU_rows) StopDamaged(cinfo);
        return;
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE: StopDamaged(cinfo);
    default: return;
    }
}

void InitErrors(ErrorState* err) {
    std::memset(err, 0, sizeof *err);
    jpeg_std_error(&err->pub);
    err->pub.error_exit = OnFatal;
    err->pub.emit_message = OnMessage;
}

// libjpeg calls the monitor as it works through the data, also inside jpeg_start_decompress,
// which reads every scan of a progressive file before the first row comes out. A cancel
// leaves by the same jump as a fatal error.
struct CancelMonitor {
    jpeg_progress_mgr pub;  // first member: libjpeg hands out a pointer to it
    const platform::CancelToken* cancel;
    ErrorState* err;
};

void OnProgress(j_common_ptr cinfo) {
    auto* monitor = reinterpret_cast<CancelMonitor*>(cinfo->progress);
    if (!monitor->cancel->Requested()) return;
    monitor->err->cancelled = true;
    std::longjmp(monitor->err->jump, 1);
}

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorState err;
    CancelMonitor monitor;
    std::FILE* file;
    std::uintmax_t fileBytes;
    bool created;
};

// From here on libjpeg asks cancel as it goes.
void WatchCancel(Decoder* d, const platform::CancelToken* cancel) {
    d->monitor.pub.progress_monitor = OnProgress;
    d->monitor.cancel = cancel;
    d->monitor.err = &d->err;
    d->cinfo.progress = &d->monitor.pub;
}

// libjpeg's own memory destination cannot be freed after an error; this one grows a vector
// that the caller owns, outside the functions that call setjmp.
struct MemoryDestination {
    jpeg_destination_mgr pub;  // first member: libjpeg hands out a pointer to it
    std::vector<std::uint8_t>* bytes;
};

constexpr std::size_t kFirstMemoryBlock = 64 * 1024;

// The exception ends here, so the error jump that follows never leaves a handler.
bool Resize(std::vector<std::uint8_t>& bytes, std::size_t size) noexcept {
    try {
        bytes.resize(size);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

constexpr std::size_t kLargestMemoryStep = std::size_t{4} << 20;

// Room for the raw pixels is reserved first: address space only, as pages are taken when the
// encoder reaches them, so the result is never copied into a doubled buffer, which for a large
// picture took hundreds of milliseconds inside one row and held Cancel up.
void StartMemory(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    try {
        dest->bytes->reserve(std::max(kFirstMemoryBlock, std::size_t{cinfo->image_width} * cinfo->image_height *
                                                             static_cast<std::size_t>(cinfo->input_components)));
    } catch (const std::exception&) {
        // Growing step by step still works.
    }
    if (!Resize(*dest->bytes, kFirstMemoryBlock)) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    dest->pub.next_output_byte = dest->bytes->data();
    dest->pub.free_in_buffer = dest->bytes->size();
}

// Called when the vector is full: grown by its size, at most a few megabytes at a time, so no
// single call zero-fills much.
boolean GrowMemory(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    const std::size_t used = dest->bytes->size();
    if (!Resize(*dest->bytes, used + std::min(used, kLargestMemoryStep))) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 1);
    dest->pub.next_output_byte = dest->bytes->data() + used;
    dest->pub.free_in_buffer = dest->bytes->size() - used;
    return TRUE;
}

void EndMemory(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->bytes->resize(dest->bytes->size() - dest->pub.free_in_buffer);
}

struct Encoder {
    jpeg_compress_struct cinfo;
    ErrorState err;
    std::FILE* file;                // the destination, or null for memory
    MemoryDestination memory;       // used when file is null
    bool created;
    bool swapped;  // the caller's buffer is in red-green-blue order right now
};

// Where decoded rows go: packed RGB (ReadRgb) or BGRA (bitmaps), rows top-down.
struct RowTarget {
    std::uint8_t* top;
    std::ptrdiff_t stride;
    bool bgra;
};

struct EncodeJob {
    std::uint8_t* top;  // first byte of the top row
    std::ptrdiff_t stride;
    int width, height;
    J_COLOR_SPACE space;
    int quality;
    bool fullChroma;    // 4:4:4 and JFIF 96 x 96 density, the adapter's own encoding
    bool swapRedBlue;   // BGR buffer handed over as RGB by swapping in place
    const platform::CancelToken* cancel;  // asked before every row
};

bool OpenDecoder(Decoder* d, const std::filesystem::path& path) {
    std::memset(d, 0, sizeof *d);
    InitErrors(&d->err);
    d->cinfo.err = &d->err.pub;
    d->file = platform::OpenRegularFile(path).release();
    if (!d->file) return false;
    // The size of the file opened, not of whatever the name points at now.
    struct stat st;
    d->fileBytes = ::fstat(::fileno(d->file), &st) == 0 ? static_cast<std::uintmax_t>(st.st_size) : UINTMAX_MAX;
    return true;
}

void CloseDecoder(Decoder* d) {
    if (d->created) jpeg_destroy_decompress(&d->cinfo);
    if (d->file) std::fclose(d->file);
    d->created = false;
    d->file = nullptr;
}

bool ReadHeaderPhase(Decoder* d, bool keepIcc) {
    if (setjmp(d->err.jump)) return false;
    jpeg_create_decompress(&d->cinfo);
    d->created = true;
    jpeg_stdio_src(&d->cinfo, d->file);
    if (keepIcc) jpeg_save_markers(&d->cinfo, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&d->cinfo, TRUE);
    return true;
}

// Output size for the chosen scale; libjpeg may still raise errors here, so it has its own jump.
bool OutputSizePhase(Decoder* d) {
    if (setjmp(d->err.jump)) return false;
    jpeg_calc_output_dimensions(&d->cinfo);
    return true;
}

bool StartPhase(Decoder* d) {
    if (setjmp(d->err.jump)) return false;
    jpeg_start_decompress(&d->cinfo);
    return true;
}

std::uint8_t Mul255(unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127) / 255); }

// One decoded scan line (grey, RGB or CMYK) into the target's pixel layout.
void ConvertLine(const JSAMPLE* in, std::uint8_t* out, int width, int components,
                 bool adobeCmyk, bool bgra) {
    for (int x = 0; x < width; ++x, in += components) {
        std::uint8_t r = in[0], g = in[0], b = in[0];
        if (components == 3) {
            g = in[1];
            b = in[2];
        } else if (components == 4) {
            // Adobe writes CMYK inverted (255 = no ink); others store ink amounts.
            const unsigned c = adobeCmyk ? in[0] : 255u - in[0];
            const unsigned m = adobeCmyk ? in[1] : 255u - in[1];
            const unsigned y = adobeCmyk ? in[2] : 255u - in[2];
            const unsigned k = adobeCmyk ? in[3] : 255u - in[3];
            r = Mul255(c, k);
            g = Mul255(m, k);
            b = Mul255(y, k);
        }
        if (bgra) {
            out[0] = b, out[1] = g, out[2] = r, out[3] = 255;
            out += 4;
        } else {
            out[0] = r, out[1] = g, out[2] = b;
            out += 3;
        }
    }
}

// A progressive file cut between scans decodes without a data shortage but lacks detail.
bool ProgressionComplete(const jpeg_decompress_struct& cinfo) {
    if (!cinfo.progressive_mode || cinfo.coef_bits == nullptr) return true;
    for (int c = 0; c < cinfo.num_components; ++c)
        for (int i = 0; i < DCTSIZE2; ++i)
            if (cinfo.coef_bits[c][i] != 0) return false;
    return true;
}

// Every block of a Huffman-coded picture costs at least one bit (its DC code), two in a
// sequential scan (with the end-of-block code). A file too short for the blocks its header
// claims cannot hold the picture and is refused before anything is allocated for it; arithmetic
// coding has no such floor.
bool CouldHoldPicture(const Decoder& d) {
    const jpeg_decompress_struct& c = d.cinfo;
    if (c.arith_code) return true;
    std::uint64_t blocks = 0;
    for (int i = 0; i < c.num_components; ++i)
        blocks += std::uint64_t{c.comp_info[i].width_in_blocks} * c.comp_info[i].height_in_blocks;
    return blocks * (c.progressive_mode ? 1 : 2) / 8 <= d.fileBytes;
}

// Up to maxRows further rows into the target; *got says how many came. False on any failure
// or cancel; a damaged or truncated file fails, also when its data ends in the last strip.
bool ReadStripPhase(Decoder* d, const RowTarget* target, int maxRows, int* got) {
    *got = 0;
    if (setjmp(d->err.jump)) return false;
    j_decompress_ptr cinfo = &d->cinfo;
    const int components = cinfo->output_components;
    JSAMPARRAY line = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                  cinfo->output_width * components, 1);
    // Colour comes out of libjpeg in BGRA already; grey and CMYK are converted here.
    const bool direct = cinfo->out_color_space == JCS_EXT_BGRA;
    while (*got < maxRows && cinfo->output_scanline < cinfo->output_height) {
        std::uint8_t* dst = target->top + *got * target->stride;
        if (jpeg_read_scanlines(cinfo, direct ? &dst : line, 1) != 1) return false;
        if (!direct)
            ConvertLine(line[0], dst, static_cast<int>(cinfo->output_width), components, cinfo->saw_Adobe_marker,
                        target->bgra);
        ++*got;
    }
    if (cinfo->output_scanline < cinfo->output_height) return true;
    // Scans that end before every coefficient bit came leave the picture blurred.
    if (!ProgressionComplete(*cinfo)) {
        std::snprintf(d->err.text, sizeof d->err.text, "%s", cinfo->err->jpeg_message_table[JWRN_HIT_MARKER]);
        d->err.damaged = true;
        return false;
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Every remaining row into the target, from its top.
bool ReadRowsPhase(Decoder* d, const RowTarget* target) {
    int got = 0;
    return ReadStripPhase(d, target, static_cast<int>(d->cinfo.output_height), &got);
}

// Output in the file's own family: grey stays grey, CMYK and YCCK come out as CMYK
// (libjpeg converts neither to RGB), everything three-channel as RGB.
bool ChooseOutputSpace(jpeg_decompress_struct* cinfo) {
    switch (cinfo->num_components) {
    case 1: cinfo->out_color_space = JCS_GRAYSCALE; return true;
    case 3: cinfo->out_color_space = JCS_RGB; return true;
    case 4:
        if (cinfo->jpeg_color_space != JCS_CMYK && cinfo->jpeg_color_space != JCS_YCCK) return false;
        cinfo->out_color_space = JCS_CMYK;
        return true;
    default: return false;
    }
}

bool EncodePhase(Encoder* e, const EncodeJob* job) {
    if (setjmp(e->err.jump)) return false;
    j_compress_ptr cinfo = &e->cinfo;
    jpeg_create_compress(cinfo);
    e->created = true;
    cinfo->input_components = 3;
    cinfo->in_color_space = job->space;
    jpeg_set_defaults(cinfo);
    if (job->fullChroma) {
        cinfo->X_density = 96;
        cinfo->Y_density = 96;
        jpeg_default_colorspace(cinfo);
        cinfo->comp_info[0].h_samp_factor = 1;
        cinfo->comp_info[0].v_samp_factor = 1;
    }
    jpeg_set_quality(cinfo, job->quality, TRUE);
    if (e->file) {
        jpeg_stdio_dest(cinfo, e->file);
    } else {
        e->memory.pub.init_destination = StartMemory;
        e->memory.pub.empty_output_buffer = GrowMemory;
        e->memory.pub.term_destination = EndMemory;
        cinfo->dest = &e->memory.pub;
    }
    cinfo->image_width = static_cast<JDIMENSION>(job->width);
    cinfo->image_height = static_cast<JDIMENSION>(job->height);
    jpeg_start_compress(cinfo, TRUE);
    if (job->swapRedBlue) {
        JpegFile::SwapRedBlue(job->top, job->width, job->height);
        e->swapped = true;
    }
    while (cinfo->next_scanline < cinfo->image_height) {
        if (job->cancel->Requested()) {
            e->err.cancelled = true;
            return false;
        }
        JSAMPROW row = job->top + static_cast<std::ptrdiff_t>(cinfo->next_scanline) * job->stride;
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    if (job->swapRedBlue) {
        JpegFile::SwapRedBlue(job->top, job->width, job->height);
        e->swapped = false;
    }
    jpeg_finish_compress(cinfo);
    return true;
}

// Per thread: each run hears the messages of its own worker only.
thread_local MessageSink messageSink;

void Report(std::string_view title, std::string_view text) {
    if (messageSink) messageSink(title, text);
}

// APP2 "ICC_PROFILE\0" chunks carry a 1-based sequence number and the chunk count; a profile
// counts only when every chunk from 1 to the count is there exactly once and saved whole.
std::vector<std::uint8_t> AssembleIccProfile(const jpeg_decompress_struct& cinfo) {
    static constexpr char kTag[] = "ICC_PROFILE";  // 12 bytes with its NUL
    constexpr unsigned kHeader = sizeof kTag + 2;
    const jpeg_marker_struct* chunks[256] = {};
    int count = 0;
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 2 || m->data_length < kHeader) continue;
        if (std::memcmp(m->data, kTag, sizeof kTag) != 0) continue;
        const int seq = m->data[sizeof kTag], total = m->data[sizeof kTag + 1];
        if (m->data_length != m->original_length || total == 0 || seq == 0 || seq > total) return {};
        if ((count != 0 && total != count) || chunks[seq]) return {};
        count = total;
        chunks[seq] = m;
    }
    std::vector<std::uint8_t> profile;
    for (int seq = 1; seq <= count; ++seq) {
        if (!chunks[seq]) return {};
        profile.insert(profile.end(), chunks[seq]->data + kHeader, chunks[seq]->data + chunks[seq]->data_length);
    }
    return profile;
}

// After the header: scale, allocate and decode; empty on any failure or cancel.
platform::Bitmap DecodeAtScale(Decoder* d, int scaleDenom, const platform::CancelToken& cancel) {
    d->cinfo.scale_num = 1;
    d->cinfo.scale_denom = scaleDenom == 2 || scaleDenom == 4 || scaleDenom == 8 ? scaleDenom : 1;
    if (!OutputSizePhase(d)) return {};
    platform::Bitmap bitmap(static_cast<int>(d->cinfo.output_width), static_cast<int>(d->cinfo.output_height));
    const RowTarget target{bitmap.Row(0), bitmap.Stride(), true};
    WatchCancel(d, &cancel);
    if (!StartPhase(d) || !ReadRowsPhase(d, &target)) return {};
    bitmap.SetOpaque(true);
    return bitmap;
}

constexpr std::string_view kFatalTitle = "JPEG Fatal Error";
constexpr std::string_view kProgramTitle = "kelvaMIRON";

// Runs one encode into file, or into memory when file is null; on any failure the caller's
// buffer is put back in its own order.
bool EncodeWith(Encoder* e, const EncodeJob& job) {
    InitErrors(&e->err);
    e->cinfo.err = &e->err.pub;
    const bool ok = EncodePhase(e, &job);
    if (e->swapped) JpegFile::SwapRedBlue(job.top, job.width, job.height);
    if (e->created) jpeg_destroy_compress(&e->cinfo);
    return ok;
}

void CopyWriteErrorText(Encoder& e) {
    std::snprintf(e.err.text, sizeof e.err.text, "%s", e.err.pub.jpeg_message_table[JERR_FILE_WRITE]);
}

bool Encode(const std::filesystem::path& path, const EncodeJob& job, bool report) {
    Encoder e;
    std::memset(&e, 0, sizeof e);
    e.file = std::fopen(path.c_str(), "wb");
    if (!e.file) return false;
    bool ok = EncodeWith(&e, job);
    if (std::fclose(e.file) != 0 && ok) {
        ok = false;
        CopyWriteErrorText(e);
    }
    if (!ok && report && !e.err.cancelled) Report(kFatalTitle, e.err.text);
    return ok;
}

std::optional<std::vector<std::uint8_t>> EncodeToMemory(const EncodeJob& job, bool report) {
    std::vector<std::uint8_t> bytes;
    Encoder e;
    std::memset(&e, 0, sizeof e);
    e.memory.bytes = &bytes;
    const bool ok = EncodeWith(&e, job);
    if (!ok && report && !e.err.cancelled) Report(kFatalTitle, e.err.text);
    if (!ok) return std::nullopt;
    return bytes;
}

EncodeJob AdapterJob(std::uint8_t* buffer, int width, int height, int quality, const platform::CancelToken& cancel) {
    return {buffer, PaddedStride(width),
            width, height, JCS_RGB, quality - 1, true, true, &cancel};
}

EncodeJob StandardJob(const RasterView& picture, int quality, const platform::CancelToken& cancel) {
    return {picture.topRow, picture.stride, picture.width, picture.height,
            JCS_EXT_BGR, quality < 1 ? 1 : quality > 100 ? 100 : quality, false, false, &cancel};
}

bool IsEmpty(const RasterView& picture) { return !picture.topRow || picture.width <= 0 || picture.height <= 0; }

}  // namespace

void SetJpegMessageSink(MessageSink sink) { messageSink = std::move(sink); }

ScopedJpegMessageSink::ScopedJpegMessageSink(MessageSink sink) : previous_(std::move(messageSink)) {
    messageSink = std::move(sink);
}

ScopedJpegMessageSink::~ScopedJpegMessageSink() { messageSink = std::move(previous_); }

namespace JpegFile {

std::unique_ptr<std::uint8_t[]> ReadRgb(const std::filesystem::path& path, int& width, int& height) {
    width = height = 0;
    Decoder d;
    if (!OpenDecoder(&d, path)) {
        Report(kProgramTitle, "JPEG :\nCan't open " + path.string() + "\n");
        return nullptr;
    }
    std::unique_ptr<std::uint8_t[]> pixels;
    bool ok = ReadHeaderPhase(&d, false) && ChooseOutputSpace(&d.cinfo) && OutputSizePhase(&d);
    const int w = static_cast<int>(d.cinfo.output_width), h = static_cast<int>(d.cinfo.output_height);
    const auto outOfMemory = [&d] {
        Report(kProgramTitle, "JpegFile :\nOut of memory");
        CloseDecoder(&d);
        return nullptr;
    };
    if (ok && !platform::AdmitPicture(w, h)) return outOfMemory();
    if (ok && !CouldHoldPicture(d)) {
        std::snprintf(d.err.text, sizeof d.err.text, "%s", d.err.pub.jpeg_message_table[JWRN_JPEG_EOF]);
        d.err.damaged = true;
        ok = false;
    }
    if (ok) {
        pixels.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(w) * h * 3]);
        if (!pixels) return outOfMemory();
        const RowTarget target{pixels.get(), static_cast<std::ptrdiff_t>(w) * 3, false};
        ok = StartPhase(&d) && ReadRowsPhase(&d, &target);
        if (ok) width = w, height = h;
    }
    if (!ok) {
        if (!d.err.fatal && !d.err.damaged)
            std::snprintf(d.err.text, sizeof d.err.text, "Unsupported JPEG colour space");
        Report(kFatalTitle, d.err.text);
        pixels.reset();
    }
    CloseDecoder(&d);
    return pixels;
}

int WriteRgb(const std::filesystem::path& path, std::uint8_t* buffer, int width, int height,
             int color, int quality, const platform::CancelToken& cancel) {
    if (!buffer || width <= 0 || height <= 0) return 0;
    return Encode(path, AdapterJob(buffer, width, height, quality, cancel), true) ? 1 : 0;
}

std::optional<std::vector<std::uint8_t>> EncodeRgb(std::uint8_t* buffer, int width, int height, int color,
                                                   int quality, const platform::CancelToken& cancel) {
    if (!buffer || width <= 0 || height <= 0) return std::nullopt;
    return EncodeToMemory(AdapterJob(buffer, width, height, quality, cancel), true);
}

void ReportWriteFailure() {
    Encoder e;
    std::memset(&e, 0, sizeof e);
    jpeg_std_error(&e.err.pub);
    CopyWriteErrorText(e);
    Report(kFatalTitle, e.err.text);
}

int FlipRows(std::uint8_t* buffer, int rowBytes, int rows) {
    if (!buffer) return 0;
    std::unique_ptr<std::uint8_t[]> scratch(new (std::nothrow) std::uint8_t[rowBytes > 0 ? rowBytes : 1]);
    if (!scratch) return 0;
    const std::size_t n = rowBytes > 0 ? static_cast<std::size_t>(rowBytes) : 0;
    for (int i = 0; i < rows / 2; ++i) {
        std::uint8_t* a = buffer + static_cast<std::size_t>(i) * n;
        std::uint8_t* b = buffer + static_cast<std::size_t>(rows - 1 - i) * n;
        std::memcpy(scratch.get(), a, n);
        std::memcpy(a, b, n);
        std::memcpy(b, scratch.get(), n);
    }
    return 1;
}

int SwapRedBlue(std::uint8_t* buffer, int width, int rows) {
    if (!buffer) return 0;
    const std::size_t stride = static_cast<std::size_t>(PaddedStride(width));
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* p = buffer + y * stride;
        for (int x = 0; x < width; ++x, p += 3) std::swap(p[0], p[2]);
    }
    return 1;
}

}  // namespace JpegFile

bool WriteStandardJpeg(const std::filesystem::path& path, const RasterView& picture,
                       int quality, const platform::CancelToken& cancel) {
    if (IsEmpty(picture)) return false;
    return Encode(path, StandardJob(picture, quality, cancel), false);
}

std::optional<std::vector<std::uint8_t>> EncodeAdapterJpeg(const RasterView& picture, int quality,
                                                           const platform::CancelToken& cancel) {
    if (IsEmpty(picture)) return std::nullopt;
    // Rows read from the top as shown (a bottom-up buffer backwards), in BGR order, are the
    // adapter's top-down RGB rows without flipping or swapping anything.
    const EncodeJob job{picture.topRow, picture.stride, picture.width, picture.height,
                        JCS_EXT_BGR, quality - 1, true, false, &cancel};
    return EncodeToMemory(job, true);
}

std::optional<std::vector<std::uint8_t>> EncodeStandardJpeg(const RasterView& picture, int quality,
                                                            const platform::CancelToken& cancel) {
    if (IsEmpty(picture)) return std::nullopt;
    return EncodeToMemory(StandardJob(picture, quality, cancel), false);
}

// libjpeg's scaled size is the full size divided by the denominator, rounded up.
int JpegScaleFor(const std::filesystem::path& path, DecodeHint hint) {
    if (hint.minWidth <= 0 && hint.minHeight <= 0) return 1;
    const auto header = ProbeJpeg(path);
    if (!header) return 1;
    for (const int denom : {8, 4, 2}) {
        const int width = (header->width + denom - 1) / denom, height = (header->height + denom - 1) / denom;
        if (width >= hint.minWidth && height >= hint.minHeight) return denom;
    }
    return 1;
}

std::optional<JpegHeader> ProbeJpeg(const std::filesystem::path& path) {
    Decoder d;
    if (!OpenDecoder(&d, path)) return std::nullopt;
    std::optional<JpegHeader> header;
    if (ReadHeaderPhase(&d, false))
        header = JpegHeader{static_cast<int>(d.cinfo.image_width), static_cast<int>(d.cinfo.image_height),
                            d.cinfo.num_components};
    CloseDecoder(&d);
    return header;
}

ScaledJpeg DecodeJpegScaled(const std::filesystem::path& path, int scaleDenom,
                            const platform::CancelToken& cancel) {
    ScaledJpeg result;
    Decoder d;
    if (!OpenDecoder(&d, path)) return result;
    // Progressive files keep every coefficient of the full picture and every file has all its
    // blocks decoded, so the full size is what has to fit, whatever the scale.
    if (ReadHeaderPhase(&d, true) && ChooseOutputSpace(&d.cinfo) &&
        platform::AdmitPicture(d.cinfo.image_width, d.cinfo.image_height) && CouldHoldPicture(d)) {
        try {
            // Saved markers live in libjpeg's per-image pool, which finishing the decode frees.
            result.iccProfile = AssembleIccProfile(d.cinfo);
            result.bitmap = DecodeAtScale(&d, scaleDenom, cancel);
        } catch (const std::bad_alloc&) {
            result.bitmap = {};
        }
    }
    if (result.bitmap.IsEmpty()) result.iccProfile.clear();
    CloseDecoder(&d);
    return result;
}

}  // namespace km::platform

namespace km::platform {

StripDecode DecodeJpegInStrips(const std::filesystem::path& path, int scaleDenom, const platform::CancelToken& cancel,
                               const StripBegin& begin, const StripRows& rows) {
    // Strips of a few rows keep the libjpeg buffers and ours small and warm in the cache.
    constexpr int kStripRows = 16;
    Decoder d;
    if (!OpenDecoder(&d, path)) return StripDecode::Failed;
    StripDecode outcome = StripDecode::Failed;
    try {
        if (ReadHeaderPhase(&d, true) && ChooseOutputSpace(&d.cinfo) &&
            platform::AdmitPicture(d.cinfo.image_width, d.cinfo.image_height) && CouldHoldPicture(d)) {
            d.cinfo.scale_num = 1;
            d.cinfo.scale_denom = scaleDenom == 2 || scaleDenom == 4 || scaleDenom == 8 ? scaleDenom : 1;
            if (d.cinfo.out_color_space == JCS_RGB) d.cinfo.out_color_space = JCS_EXT_BGRA;  // the same values, no copy
            if (OutputSizePhase(&d)) {
                const int width = static_cast<int>(d.cinfo.output_width), height = static_cast<int>(d.cinfo.output_height);
                if (!begin(width, height, AssembleIccProfile(d.cinfo))) {
                    outcome = StripDecode::Declined;
                } else {
                    std::vector<std::uint8_t> strip(static_cast<std::size_t>(width) * 4 * kStripRows);
                    const RowTarget target{strip.data(), static_cast<std::ptrdiff_t>(width) * 4, true};
                    WatchCancel(&d, &cancel);
                    bool ok = StartPhase(&d);
                    for (int done = 0; ok && done < height;) {
                        int got = 0;
                        ok = ReadStripPhase(&d, &target, kStripRows, &got) && got > 0 &&
                             rows(strip.data(), target.stride, got);
                        done += got;
                    }
                    if (ok) outcome = StripDecode::Done;
                }
            }
        }
    } catch (const std::bad_alloc&) {
        outcome = StripDecode::Failed;
    }
    CloseDecoder(&d);
    return outcome;
}

}  // namespace km::platform

/*
 * Splits a JPEG, in memory or in a file, into marker sections and writes a kept list back out.
 * ReadSections checks the start marker and reads each section whole. HandleSection feeds the frame
 * header, APP0 density, Exif APP1 and first comment to their readers and decides what stays. With
 * WantImageData, the rest after the scan header becomes one image-data section. The list and its
 * flags belong to JpegSections and are lent to the loop through ListRef, and Serialize uses the
 * JfifDensity gathered while reading.
 */
#include "metadata/jpeg_sections.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "metadata/exif_parser.h"
#include "metadata/photo_info.h"
#include "metadata/software_stamp.h"
#include "platform/regular_file.h"

namespace km::metadata {
namespace {

// The count includes the marker's own 0xFF prefix: six 0xFF bytes in a row are accepted and a
// seventh makes ReadSections fail. FF FF E1 reads as marker E1.
constexpr int kMaxPadding = 6;  // 0xFF bytes accepted before a marker code
constexpr int kApp0 = 0xE0, kApp1 = 0xE1, kComment = 0xFE;
constexpr int kStartOfScan = 0xDA, kEndOfImage = 0xD9;

bool IsFrameHeader(int marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Bytes in memory: nothing can fail but the end.
class SpanReader {
public:
    explicit SpanReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    int Get() { return pos_ < bytes_.size() ? bytes_[pos_++] : -1; }
    std::size_t Read(std::uint8_t* dst, std::size_t n) {
        // Copies at most what is left, so a length field larger than the data yields a short
        // count, which ReadSections treats as a premature end.
        n = std::min(n, bytes_.size() - pos_);
        if (n > 0) std::memcpy(dst, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    std::size_t Remaining() const { return bytes_.size() - pos_; }
    std::size_t Position() const { return pos_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// An open file, read only as far as the mode needs: a metadata read stops at the scan header.
class FileReader {
public:
    explicit FileReader(std::FILE* file) : file_(file) {}
    int Get() {
        const int c = std::fgetc(file_);
        return c == EOF ? -1 : c;
    }
    std::size_t Read(std::uint8_t* dst, std::size_t n) { return std::fread(dst, 1, n, file_); }
    std::size_t Remaining() const {
        const long here = std::ftell(file_);
        if (here < 0 || std::fseek(file_, 0, SEEK_END) != 0) return 0;
        const long end = std::ftell(file_);
        std::fseek(file_, here, SEEK_SET);
        return end > here ? static_cast<std::size_t>(end - here) : 0;
    }

private:
    std::FILE* file_;
};

bool StartsWithExif(std::span<const std::uint8_t> data) {
    return data.size() >= 6 && std::memcmp(data.data() + 2, "Exif", 4) == 0;
}

// What the Exif parser learnt about resolution goes into the density the carry-over writes.
void ApplyResolutionFindings(const ExifParserState& state, JfifDensity& density) {
    // Nothing changes unless the Exif block had a resolution tag. The flag is set even when the
    // DPI choice overrides the numbers.
    if (!state.hasResolution) return;
    density.exifHasResolution = true;
    if (!density.keepSourceDensity) return;
    // With the source density kept, Exif's numbers replace those from APP0. Since
    // CaptureJfifDensity overwrites unconditionally, whichever section is read later decides.
    if (state.xDensity) density.x = *state.xDensity;
    if (state.yDensity) density.y = *state.yDensity;
}

void CaptureJfifDensity(std::span<const std::uint8_t> app0, JfifDensity& density) {
    // Only a 16-byte APP0, length bytes included, matches: unit at byte 9, X and Y big-endian at
    // 10-11 and 12-13. Any other size leaves density untouched.
    if (app0.size() != 16 || app0[2] != 'J' || app0[5] != 'F') return;
    density.unit = app0[9];
    density.x = static_cast<std::uint16_t>(app0[10] << 8 | app0[11]);
    density.y = static_cast<std::uint16_t>(app0[12] << 8 | app0[13]);
}

std::unique_ptr<std::FILE, int (*)(std::FILE*)> OpenFile(const std::filesystem::path& path,
                                                         const char* mode) {
    return {std::fopen(path.c_str(), mode), &std::fclose};
}

// The list being read into; the members of JpegSections, lent to the reading loop.
struct ListRef {
    std::vector<JpegSection>& sections;
    bool& imageDataPresent;
    bool& commentSeen;
};

enum class Verdict { KeepReading, Done, NoImage };

// The rest of the file after the scan header becomes the image-data section.
template <class Reader>
Verdict KeepImageData(Reader& in, ListRef list) {
    if (list.sections.size() >= static_cast<std::size_t>(kMaxSections)) return Verdict::NoImage;
    JpegSection image{ImageDataMarker, {}};
    try {
        // The whole rest of the input is read at once. A failed allocation fails the read instead
        // of keeping a truncated image.
        image.data.resize(in.Remaining());
    } catch (const std::bad_alloc&) {
        return Verdict::NoImage;
    }
    if (in.Read(image.data.data(), image.data.size()) != image.data.size()) return Verdict::NoImage;
    list.sections.push_back(std::move(image));
    list.imageDataPresent = true;
    return Verdict::Done;
}

// Decides what becomes of one complete section; Exif and comment only with WantMetadata.
template <class Reader>
Verdict HandleSection(Reader& in, JpegSection section, int mode, const SectionSinks& sinks,
                      ListRef list) {
    PhotoInfo scratch;
    // Without an info sink the readers still run on a scratch PhotoInfo, so the Exif rewrite takes
    // effect either way.
    PhotoInfo& info = sinks.info ? *sinks.info : scratch;
    const int marker = section.marker;
    if (IsFrameHeader(marker)) {
        ReadFrameHeader(section.data, marker, info);
    } else if (marker == kStartOfScan) {
        list.sections.push_back(std::move(section));
        // The scan header is always kept. Without WantImageData reading stops right after it,
        // which is where ParseHeaders measures its offset.
        return mode & WantImageData ? KeepImageData(in, list) : Verdict::Done;
    } else if (marker == kApp0) {
        if (sinks.density) CaptureJfifDensity(section.data, *sinks.density);
        // APP0 is never added to the list: its density goes to the sink, and Serialize may write a
        // new JFIF header instead.
        return Verdict::KeepReading;
    } else if (marker == kApp1) {
        // Without WantMetadata, or when APP1 holds something other than Exif, the section is
        // dropped from the list.
        if (!(mode & WantMetadata) || !StartsWithExif(section.data)) return Verdict::KeepReading;
        ExifParserState state;
        // Any rewrite edits the section's own bytes before it is pushed, so the kept copy is the
        // rewritten one.
        ParseExifSection(section.data, info, state, sinks.rewrite);
        if (sinks.density) ApplyResolutionFindings(state, *sinks.density);
    } else if (marker == kComment) {
        // Only the first comment section is read and kept; later ones are dropped.
        if (!(mode & WantMetadata) || list.commentSeen) return Verdict::KeepReading;
        list.commentSeen = true;
        ReadCommentSection(section.data, info);
    }
    list.sections.push_back(std::move(section));
    return Verdict::KeepReading;
}

template <class Reader>
bool ReadSections(Reader& in, int mode, const SectionSinks& sinks, ListRef list) {
    // The input must open with FF D8; anything else fails before any section is read.
    if (in.Get() != 0xFF || in.Get() != 0xD8) return false;
    while (list.sections.size() < static_cast<std::size_t>(kMaxSections)) {
        int marker = 0;
        for (int padding = 0;; ++padding) {
            marker = in.Get();
            if (marker != 0xFF) break;
            if (padding >= kMaxPadding) return false;
        }
        if (marker == kEndOfImage) return false;  // it has no length field: never read one
        const int high = in.Get(), low = in.Get();
        if (marker < 0 || high < 0 || low < 0) return true;  // premature end: keep what was read
        // The length counts its own two bytes: 0x0010 means 16 bytes stored, 14 of them read after
        // the length.
        const std::size_t length = static_cast<std::size_t>(high << 8 | low);
        if (length < 2) return true;
        JpegSection section{marker, {}};
        try {
            section.data.resize(length);
        } catch (const std::bad_alloc&) {
            return true;
        }
        section.data[0] = static_cast<std::uint8_t>(high);
        section.data[1] = static_cast<std::uint8_t>(low);
        if (in.Read(section.data.data() + 2, length - 2) != length - 2) return true;
        switch (HandleSection(in, std::move(section), mode, sinks, list)) {
            case Verdict::KeepReading: break;
            case Verdict::Done: return true;
            case Verdict::NoImage: return false;
        }
    }
    return true;
}

}  // namespace

JfifDensity ResetDensity(int dpiChoice) {
    JfifDensity density;
    // Choice 0, or any value outside 1..4, keeps the source density. Choice 2 maps to 180 dpi, and
    // the source numbers are replaced.
    density.keepSourceDensity = DpiForChoice(dpiChoice) == 0;
    return density;
}

int DpiForChoice(int dpiChoice) {
    constexpr int kDpi[] = {0, 72, 180, 240, 300};
    return dpiChoice >= 1 && dpiChoice <= 4 ? kDpi[dpiChoice] : 0;
}

// Marker, length 16, "JFIF" and its zero, version bytes 1 and 1, unit, X and Y big-endian, and two
// zero bytes.
std::array<std::uint8_t, 18> MakeJfifHeader(const JfifDensity& d) {
    return {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01, d.unit,
            static_cast<std::uint8_t>(d.x >> 8), static_cast<std::uint8_t>(d.x & 0xFF),
            static_cast<std::uint8_t>(d.y >> 8), static_cast<std::uint8_t>(d.y & 0xFF), 0, 0};
}

bool IsExifSection(const JpegSection& section) {
    return section.marker == kApp1 && StartsWithExif(section.data);
}


bool JpegSections::ParseStream(std::span<const std::uint8_t> file, int mode, const SectionSinks& sinks) {
    SpanReader in(file);
    return ReadSections(in, mode, sinks, {sections_, imageDataPresent_, commentSeen_});
}

std::size_t JpegSections::ParseHeaders(std::span<const std::uint8_t> file, int mode, const SectionSinks& sinks) {
    SpanReader in(file);
    // Image data is never read here. Success needs the scan header as the last kept section, and
    // the offset returned is the first byte after it.
    if (!ReadSections(in, mode & ~WantImageData, sinks, {sections_, imageDataPresent_, commentSeen_}) ||
        sections_.empty() || sections_.back().marker != kStartOfScan)
        return 0;
    return in.Position();
}

bool JpegSections::LoadFile(const std::filesystem::path& path, int mode, const SectionSinks& sinks) {
    bool read = false;
    if (const auto file = platform::OpenRegularFile(path)) {
        FileReader in(file.get());
        read = ReadSections(in, mode, sinks, {sections_, imageDataPresent_, commentSeen_});
    }
    if (!read) Clear();
    return read;
}

bool JpegSections::AddExifBlock(std::span<const std::uint8_t> tiff, const SectionSinks& sinks) {
    constexpr std::size_t kHeader = 2 + 6;  // length, "Exif\0\0"
    // The 16-bit length must cover itself, the six-byte tag and the block, so the block may be at
    // most 65527 bytes; 1000 bytes give length 1008.
    if (tiff.empty() || tiff.size() > 0xFFFF - kHeader || sections_.size() >= static_cast<std::size_t>(kMaxSections))
        return false;
    const std::size_t length = kHeader + tiff.size();
    JpegSection section{kApp1, {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF),
                                'E', 'x', 'i', 'f', 0, 0}};
    section.data.insert(section.data.end(), tiff.begin(), tiff.end());
    PhotoInfo scratch;
    ExifParserState state;
    // Parsed like a section that was read, so the rewrite and density findings apply. It is
    // appended after the sections already listed.
    ParseExifSection(section.data, sinks.info ? *sinks.info : scratch, state, sinks.rewrite);
    if (sinks.density) ApplyResolutionFindings(state, *sinks.density);
    sections_.push_back(std::move(section));
    return true;
}

void JpegSections::Clear() {
    sections_.clear();
    imageDataPresent_ = false;
    commentSeen_ = false;
}

void JpegSections::RetainMetadata() {
    std::vector<JpegSection> kept;
    const auto exif = std::find_if(sections_.begin(), sections_.end(),
                                   [](const JpegSection& s) { return s.marker == kApp1; });
    const auto comment = std::find_if(sections_.begin(), sections_.end(),
                                      [](const JpegSection& s) { return s.marker == kComment; });
    if (exif != sections_.end()) kept.push_back(std::move(*exif));
    if (comment != sections_.end()) kept.push_back(std::move(*comment));
    sections_ = std::move(kept);
    imageDataPresent_ = false;
}

JpegSection* JpegSections::FindExifSection() {
    for (std::size_t i = 0; i + 1 < sections_.size(); ++i)
        if (IsExifSection(sections_[i])) return &sections_[i];
    return nullptr;
}

std::vector<std::uint8_t> JpegSections::Serialize(bool keepExif, bool forceJfif, const JfifDensity& density) {
    std::vector<std::uint8_t> out;
    if (sections_.empty()) return out;
    std::size_t total = 2 + 18;
    for (const JpegSection& section : sections_) total += 2 + section.data.size();
    out.reserve(total);
    out.push_back(0xFF);
    out.push_back(0xD8);
    // Without a JFIF header a viewer takes the resolution from the Exif block that goes first.
    const int first = sections_.front().marker;
    // With keepExif and no forceJfif, a list starting with APP1 gets no JFIF header, while one
    // starting with any other marker gets one.
    const bool exifGivesResolution = !forceJfif && keepExif && (first == kApp1 || first == kApp0);
    if (!exifGivesResolution && first != kApp0) {
        const auto header = MakeJfifHeader(density);
        out.insert(out.end(), header.begin(), header.end());
    }
    for (JpegSection& section : sections_) {
        // Image data goes out raw, with no marker or length, since it already holds the file's
        // bytes after the scan header.
        if (section.marker == ImageDataMarker) {
            out.insert(out.end(), section.data.begin(), section.data.end());
            continue;
        }
        // Only APP1 holding Exif is dropped when keepExif is false; other APP1 sections are still
        // written.
        if (!keepExif && IsExifSection(section)) continue;
        // APP1 sections of kStampSizeLimit bytes or more are written without the software stamp.
        if (section.marker == kApp1 && section.data.size() < kStampSizeLimit) StampSoftwareTag(section.data);
        out.push_back(0xFF);
        out.push_back(static_cast<std::uint8_t>(section.marker));
        out.insert(out.end(), section.data.begin(), section.data.end());
    }
    return out;
}

bool JpegSections::SaveFile(const std::filesystem::path& path, bool keepExif, bool forceJfif,
                            const JfifDensity& density) {
    const std::vector<std::uint8_t> bytes = Serialize(keepExif, forceJfif, density);
    if (bytes.empty()) return false;
    auto file = OpenFile(path, "wb+");
    if (!file) {
        // Another program (a viewer, a virus scanner) may hold the file for a moment.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        file = OpenFile(path, "wb+");
    }
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    // release lets this fclose's result, which reports a failed flush of buffered data, be
    // checked; the unique_ptr then has nothing left to close.
    return std::fclose(file.release()) == 0 && written;
}

}  // namespace km::metadata

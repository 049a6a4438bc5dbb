/*
 * Caches the usable frame skins in a binary catalogue file in the skin folder, so a start need not
 * parse every definition file. Loading lists the "*.ini" files and folds their count and
 * last-write times into sums. It compares those with the file's header and checks the header's
 * counts before reading anything sized by them. It then rejects the cache if a name recorded as
 * unusable now passes IsUsableSkin, and reads the records. A rebuild classifies each definition
 * file with IsUsableSkin, fills usable records with ReadFrameSkin, optionally draws thumbnails,
 * sorts by title with "No Frame" kept at [0] and writes the whole file. Hiding a skin renames its
 * file and patches the header in place; the remaining functions turn records into skin box and
 * properties texts.
 */
#include "skins/skin_catalogue.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/paths.h"
#include "platform/regular_file.h"
#include "skins/skin_catalogue_file.h"
#include "skins/skin_catalogue_texts.h"

namespace km::skins {
namespace {

namespace layout = catalogue_layout;

// Only ASCII A–Z are folded; bytes of multi-byte UTF-8 sequences pass unchanged, so non-ASCII
// titles and paths compare by their raw bytes.
char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char x, char y) { return FoldCase(x) == FoldCase(y); });
}

// "*.ini" as the folder search matches it: any letter case, a name of just ".ini" included.
bool IsDefinitionFileName(std::string_view name) {
    // The last four characters are compared ignoring case, so "A.INI" and ".ini" both match while
    // a three-character name never does.
    return name.size() >= 4 && EqualNoCase(name.substr(name.size() - 4), ".ini");
}

std::filesystem::path CatalogueFile(const std::filesystem::path& skinFolder) {
    return skinFolder / kCatalogueFileName;
}

// Both paths stay empty, which is how FindSkinIndex, SkinPropertiesDetails and ReadRecords
// recognise the "No Frame" record.
FrameSkin NoFrameRecord(platform::UiLanguage language) {
    FrameSkin skin;
    skin.title = std::string(kTextNoFrame.In(language));
    return skin;
}

// Exactly count bytes, or nothing when the file ends first.
std::optional<std::vector<std::uint8_t>> ReadExactly(std::istream& in, std::size_t count) {
    // The buffer is allocated before reading, so callers bound count first; ReadSkinCatalogue
    // checks CountsFitFolder before asking for names or records.
    std::vector<std::uint8_t> bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    // gcount falls short when the stream ends early, so a truncated catalogue yields nothing
    // rather than zero-filled bytes.
    if (static_cast<std::size_t>(in.gcount()) != count) return std::nullopt;
    return bytes;
}

bool WriteWholeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    {
        // trunc replaces any earlier catalogue entirely, so no bytes from a longer previous file
        // remain after the new ones.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.flush();
        // The state is checked after flush, so a write error still held in the buffer counts as a
        // failure.
        if (out) return true;
    }
    // The stream's block has closed by this point, so the file is no longer held open when it is
    // removed.
    std::error_code ignored;  // a partial file would be stale anyway; do not leave it about
    std::filesystem::remove(path, ignored);
    return false;
}

// Counts from the header that a file of ours could hold for this folder: every definition
// file is either a record or an unusable name, and "No Frame" is the extra record. Checking
// this first bounds every later allocation by the folder, not by the file.
bool CountsFitFolder(const CatalogueHeader& header, std::uint32_t fileCount) {
    // recordCount must be at least 1 because record 0 is "No Frame". The sum is taken in 64 bits
    // so two large 32-bit counts cannot wrap to a match. Example: three "*.ini" files give
    // fileCount 4, which fits 3 records and 1 unusable name.
    return header.recordCount >= 1 &&
           std::uint64_t{header.recordCount} + header.unusableCount == fileCount;
}

std::optional<std::vector<std::string>> ReadUnusableNames(std::istream& in, std::uint32_t count) {
    // The byte count is computed in size_t, so count times the fixed name size does not wrap
    // before the read.
    const auto bytes = ReadExactly(in, std::size_t{count} * layout::kUnusableNameSize);
    if (!bytes) return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        auto name = DecodeUnusableName(
            std::span(*bytes).subspan(i * layout::kUnusableNameSize, layout::kUnusableNameSize));
        // A single name that does not decode rejects the whole catalogue, forcing a rebuild.
        if (!name) return std::nullopt;
        names.push_back(std::move(*name));
    }
    return names;
}

std::optional<std::vector<FrameSkin>> ReadRecords(std::istream& in, std::uint32_t count,
                                                  const std::filesystem::path& skinFolder) {
    const auto bytes = ReadExactly(in, std::size_t{count} * layout::kRecordSize);
    if (!bytes) return std::nullopt;
    std::vector<FrameSkin> skins;
    // reserve is bounded because count has already been matched against the folder's file count.
    skins.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto skin = DecodeCatalogueRecord(
            std::span(*bytes).subspan(i * layout::kRecordSize, layout::kRecordSize), skinFolder);
        // Every record after "No Frame" names the definition file it came from.
        if (!skin || (i > 0 && skin->definitionPath.empty())) return std::nullopt;
        skins.push_back(std::move(*skin));
    }
    return skins;
}

bool Cancelled(const RebuildCallbacks& callbacks) {
    // An empty callback means the rebuild is never cancelled.
    return callbacks.cancelRequested && callbacks.cancelRequested();
}

void Report(const RebuildCallbacks& callbacks, int percent) {
    if (callbacks.progress) callbacks.progress(percent);
}

RebuildResult CancelRebuild(const std::filesystem::path& skinFolder) {
    std::error_code ignored;
    // The old catalogue file is removed as well, so the next LoadSkinCatalogue finds none and a
    // rebuild follows.
    std::filesystem::remove(CatalogueFile(skinFolder), ignored);
    return {RebuildStatus::Cancelled, {}};
}

// The catalogue file's bytes as a stream; empty when it is no regular file, so that a FIFO
// or a device in the skin folder cannot block the start.
std::istringstream OpenCatalogue(const std::filesystem::path& file) {
    // When nothing can be read the stream is empty, so the first header read fails and the
    // catalogue counts as missing.
    const auto bytes = platform::ReadRegularFile(file);
    return std::istringstream(bytes ? std::string(bytes->begin(), bytes->end()) : std::string());
}

// Header and unusable names of the file on disk, when it is one of ours for recordCount records
// and at most maxUnusable unusable names.
bool ReadHeaderAndNames(const std::filesystem::path& file, std::uint32_t recordCount,
                        std::size_t maxUnusable, CatalogueHeader& header,
                        std::vector<std::string>& names) {
    std::istringstream in = OpenCatalogue(file);
    const auto headerBytes = ReadExactly(in, layout::kHeaderSize);
    if (!headerBytes) return false;
    header = *DecodeCatalogueHeader(*headerBytes);
    // The header's counts are checked against themselves and recordCount rather than the folder,
    // because the hidden file has already left the folder.
    if (header.recordCount != recordCount || header.unusableCount > maxUnusable ||
        !CountsFitFolder(header, header.fileCount))
        return false;
    auto read = ReadUnusableNames(in, header.unusableCount);
    if (!read) return false;
    names = std::move(*read);
    return true;
}

}  // namespace

DefinitionFile DescribeDefinitionFile(const std::filesystem::path& path) {
    // The path is kept even when the time cannot be read; both terms then stay 0 and still add
    // into the sums.
    DefinitionFile file{path};
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (error) return file;
    // The file-clock time is converted to system time and floored to whole seconds before local
    // time is taken, so sub-second changes do not alter the terms.
    const auto system = std::chrono::file_clock::to_sys(written);
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(system));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return file;
    file.dateValue = static_cast<std::uint32_t>(local.tm_mday + (local.tm_year % 100) * 400 +
                                                (local.tm_mon + 1) * 31);
    // Example: 01:02:03 gives 3 + 2 * 60 + 1 * 3600 = 3723.
    file.timeValue =
        static_cast<std::uint32_t>(local.tm_sec + local.tm_min * 60 + local.tm_hour * 3600);
    return file;
}

std::vector<DefinitionFile> ListDefinitionFiles(const std::filesystem::path& skinFolder) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    // An error opening or advancing the iterator ends the listing, so an unreadable folder yields
    // an empty list.
    for (std::filesystem::directory_iterator it(skinFolder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code typeError;
        // An entry whose type cannot be read is not skipped here, so its name alone decides
        // whether it is listed.
        if (it->is_directory(typeError)) continue;
        if (IsDefinitionFileName(it->path().filename().native())) paths.push_back(it->path());
    }
    // Sorting by path fixes the record order before the title sort, and stable_sort later keeps
    // this file-name order among equal titles.
    std::sort(paths.begin(), paths.end());
    std::vector<DefinitionFile> files;
    files.reserve(paths.size());
    for (const auto& path : paths) files.push_back(DescribeDefinitionFile(path));
    return files;
}

FolderChecksums ComputeFolderChecksums(const std::vector<DefinitionFile>& files) {
    FolderChecksums sums;
    // The +1 stands for the "No Frame" record, so an empty folder gives 1, the value
    // ReadSkinCatalogue treats as "no definition file".
    sums.fileCount = static_cast<std::uint32_t>(files.size() + 1);
    for (const DefinitionFile& file : files) {
        sums.dateSum += file.dateValue;
        sums.timeSum += file.timeValue;
    }
    return sums;
}

std::optional<SkinCatalogue> LoadSkinCatalogue(const std::filesystem::path& skinFolder,
                                               platform::UiLanguage language) {
    const FolderChecksums sums = ComputeFolderChecksums(ListDefinitionFiles(skinFolder));
    std::istringstream in = OpenCatalogue(CatalogueFile(skinFolder));
    return ReadSkinCatalogue(in, skinFolder, sums, language);
}

std::optional<SkinCatalogue> ReadSkinCatalogue(std::istream& in,
                                               const std::filesystem::path& skinFolder,
                                               const FolderChecksums& sums,
                                               platform::UiLanguage language) {
    const auto headerBytes = ReadExactly(in, layout::kHeaderSize);
    if (!headerBytes) return std::nullopt;
    const CatalogueHeader header = *DecodeCatalogueHeader(*headerBytes);
    // With no definition file at all the sums are not compared (the counts below still are).
    if (sums.fileCount > 1 &&
        FolderChecksums{header.fileCount, header.dateSum, header.timeSum} != sums)
        return std::nullopt;
    if (!CountsFitFolder(header, sums.fileCount)) return std::nullopt;

    const auto unusable = ReadUnusableNames(in, header.unusableCount);
    if (!unusable) return std::nullopt;
    // Each load reopens every unusable definition file, so a skin that has become usable since the
    // last rebuild invalidates the cache.
    for (const std::string& name : *unusable)
        if (IsUsableSkin(skinFolder / name, skinFolder)) return std::nullopt;

    auto skins = ReadRecords(in, header.recordCount, skinFolder);
    if (!skins) return std::nullopt;
    (*skins)[0] = NoFrameRecord(language);
    return SkinCatalogue{std::move(*skins), true};
}

RebuildResult RebuildSkinCatalogue(const std::filesystem::path& skinFolder,
                                   platform::UiLanguage language,
                                   const ThumbnailEncoder& encodeJpeg,
                                   const RebuildCallbacks& callbacks) {
    Report(callbacks, 0);
    // The thumbnail subfolder is created only when thumbnails will be drawn.
    if (encodeJpeg) platform::CreateFolderOneLevel(skinFolder / "thumbnail");
    const std::vector<DefinitionFile> files = ListDefinitionFiles(skinFolder);
    const FolderChecksums sums = ComputeFolderChecksums(files);
    RebuildResult result{RebuildStatus::Written, {}};
    std::vector<FrameSkin>& skins = result.catalogue.skins;
    skins.reserve(files.size() + 1);
    skins.push_back(NoFrameRecord(language));
    std::vector<std::string> unusable;
    for (const DefinitionFile& file : files) {
        if (IsUsableSkin(file.path, skinFolder)) {
            FrameSkin& skin = skins.emplace_back();
            ReadFrameSkin(skin, file.path, skinFolder, false);
            if (encodeJpeg) MakeSkinThumbnail(ThumbnailPath(file.path), skin, encodeJpeg);
            // Example: with 3 files fileCount is 4; after the first usable skin skins.size() is 2,
            // giving 2 * 90 / 4 = 45, and the last of three usable skins reaches 90.
            Report(callbacks, static_cast<int>(skins.size() * 90 / sums.fileCount));
        } else {
            unusable.push_back(file.path.filename().string());
        }
        // Cancellation is polled after every file, unusable ones included.
        if (Cancelled(callbacks)) return CancelRebuild(skinFolder);
    }
    SortSkinsByTitle(skins);
    Report(callbacks, 93);
    if (Cancelled(callbacks)) return CancelRebuild(skinFolder);

    // The sums are computed before the files are read, so a file changed during the rebuild
    // produces a mismatch at the next load.
    const CatalogueHeader header{sums.fileCount, sums.dateSum, sums.timeSum};
    if (!WriteWholeFile(CatalogueFile(skinFolder), EncodeCatalogue(header, unusable, skins)))
        result.status = RebuildStatus::WriteFailed;
    Report(callbacks, 96);
    result.catalogue.loaded = true;
    Report(callbacks, 100);
    return result;
}

// It follows the same steps as RebuildSkinCatalogue but keeps no unusable names and writes
// nothing.
SkinCatalogue ScanSkinCatalogue(const std::filesystem::path& skinFolder, platform::UiLanguage language) {
    SkinCatalogue catalogue;
    catalogue.skins.push_back(NoFrameRecord(language));
    for (const DefinitionFile& file : ListDefinitionFiles(skinFolder)) {
        if (!IsUsableSkin(file.path, skinFolder)) continue;
        ReadFrameSkin(catalogue.skins.emplace_back(), file.path, skinFolder, false);
    }
    SortSkinsByTitle(catalogue.skins);
    catalogue.loaded = true;
    return catalogue;
}

std::filesystem::path ThumbnailPath(const std::filesystem::path& definitionPath) {
    const platform::PathParts parts = platform::SplitPath(definitionPath);
    // Drive and folder are joined as text before the subfolder and the ".jpg" name are appended.
    return std::filesystem::path(parts.drive + parts.folder) / "thumbnail" / (parts.name + ".jpg");
}

bool TitleSortsBefore(const std::string& a, const std::string& b) {
    const bool aBracket = !a.empty() && a.front() == '[';
    const bool bBracket = !b.empty() && b.front() == '[';
    // When exactly one title starts with "[", that title sorts first.
    if (aBracket != bBracket) return aBracket;
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // Bytes are compared as unsigned, so UTF-8 bytes of 0x80 and above sort after every ASCII
        // character.
        return static_cast<unsigned char>(FoldCase(x)) < static_cast<unsigned char>(FoldCase(y));
    });
}

void SortSkinsByTitle(std::vector<FrameSkin>& skins) {
    // With fewer than three entries there is at most one skin after "No Frame", so nothing can be
    // out of order.
    if (skins.size() < 3) return;
    std::stable_sort(skins.begin() + 1, skins.end(), [](const FrameSkin& a, const FrameSkin& b) {
        return TitleSortsBefore(a.title, b.title);
    });
}

std::vector<std::string> SkinBoxItems(const SkinCatalogue& catalogue,
                                      platform::UiLanguage language) {
    std::vector<std::string> items;
    items.reserve(catalogue.skins.size());
    for (std::size_t i = 0; i < catalogue.skins.size(); ++i) {
        const FrameSkin& skin = catalogue.skins[i];
        // Record 0 always shows the localised "No Frame" text; the other records show the title in
        // the Korean UI and otherwise the definition file name without extension.
        if (i == 0) items.emplace_back(kTextNoFrame.In(language));
        else if (language == platform::UiLanguage::Korean) items.push_back(skin.title);
        else items.push_back(platform::SplitPath(skin.definitionPath).name);
    }
    return items;
}

int FindSkinIndex(const SkinCatalogue& catalogue, const std::filesystem::path& frameFile) {
    if (frameFile.empty()) return 0;
    // The loop starts at 1, so "No Frame", with its empty path, is never matched by path.
    for (std::size_t i = 1; i < catalogue.skins.size(); ++i)
        if (EqualNoCase(catalogue.skins[i].definitionPath.native(), frameFile.native()))
            return static_cast<int>(i);
    return 0;
}

std::string SkinPropertiesTitle(const FrameSkin& skin, platform::UiLanguage language) {
    return std::string(kTextFrameTitle.In(language)) + skin.title;
}

std::string SkinPropertiesDetails(const FrameSkin& skin, platform::UiLanguage language) {
    std::string text(kTextFrameKind.In(language));
    text += (skin.direction == 1 ? kTextTwoWayFrame : kTextOneWayFrame).In(language);
    text += kTextTransparentFrame.In(language);
    // "Yes" and "No" are appended without translation in every UI language.
    text += skin.type != FrameType::Opaque ? "Yes" : "No";
    text += kTextIncludedFiles.In(language);
    // "No Frame" has no definition path, so the details end at "None" with no bitmap lines.
    if (skin.definitionPath.empty()) return text + "None";
    text += "\r\n" + skin.definitionPath.string() + "\r\n" + skin.pieces[0].bitmapPath.string() +
            "\r\n";
    if (skin.direction == 1) text += skin.pieces[1].bitmapPath.string();
    return text;
}

HideResult HideSelectedSkin(SkinCatalogue& catalogue, int index,
                            const std::filesystem::path& skinFolder) {
    if (index <= 0 || static_cast<std::size_t>(index) >= catalogue.skins.size())
        return HideResult::NoFrameSelected;
    const std::filesystem::path definition = catalogue.skins[index].definitionPath;
    const DefinitionFile terms = DescribeDefinitionFile(definition);
    const platform::PathParts parts = platform::SplitPath(definition);
    // ".in_" no longer ends in ".ini", so ListDefinitionFiles skips the hidden file from now on.
    const std::filesystem::path hidden = parts.drive + parts.folder + parts.name + ".in_";
    std::error_code error;
    // An earlier hidden copy of the same name is kept rather than replaced.
    if (std::filesystem::exists(hidden, error) || error) return HideResult::RenameFailed;
    std::filesystem::rename(definition, hidden, error);
    if (error) return HideResult::RenameFailed;

    // The record count is taken before erase because the file on disk still holds that many
    // records.
    const std::uint32_t oldRecordCount = static_cast<std::uint32_t>(catalogue.skins.size());
    catalogue.skins.erase(catalogue.skins.begin() + index);
    // Updated in place of a rebuild; a file that is not one of ours is left to go stale.
    CatalogueHeader header;
    std::vector<std::string> unusable;
    const std::filesystem::path file = CatalogueFile(skinFolder);
    // Every unusable name is a definition file still in the folder, which bounds the read.
    const std::size_t maxUnusable = ListDefinitionFiles(skinFolder).size();
    if (ReadHeaderAndNames(file, oldRecordCount, maxUnusable, header, unusable)) {
        // These unsigned subtractions wrap at 32 bits, matching how the sums were added. The
        // write's result is ignored, and Hidden is returned either way.
        header.fileCount -= 1;
        header.dateSum -= terms.dateValue;
        header.timeSum -= terms.timeValue;
        WriteWholeFile(file, EncodeCatalogue(header, unusable, catalogue.skins));
    }
    return HideResult::Hidden;
}

std::string NoSkinFilesWarning(const std::filesystem::path& skinFolder) {
    return "액자 스킨 파일이 없습니다.\n" + skinFolder.string() +
           " 폴더에\n 액자 스킨 파일을 복사해 넣으시기 바랍니다.\n"
           "설치 방법은 https://kelvamiron.example/faq#install 의 '설치' 항목을 "
           "참고하세요.";
}

}  // namespace km::skins

// Writes the hostile inputs of bench/hostile/run.sh into one folder: source files that claim
// vast pictures or are cut short, a mark picture that claims one, and two program folders
// whose frame skin asks for giant pieces (one in its definition, one in its catalogue record).
// Usage: make_hostile_inputs FOLDER
#include <climits>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "engine/image_io.h"
#include "platform/graphics/image_encode.h"
#include "platform/ui_language.h"
#include "skins/skin_catalogue.h"
#include "skins/skin_catalogue_file.h"
#include "support/heif_grid.h"
#include "support/hostile_jpeg.h"
#include "support/pictures.h"

namespace fs = std::filesystem;
using namespace km;

namespace {

void Write(const fs::path& path, const km::test::Bytes& bytes) {
    fs::create_directories(path.parent_path());
    km::test::WriteBytes(path.string(), bytes);
}

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A plain 60 x 60 frame bitmap: 20-pixel corners and edges.
std::string SkinDefinition(const std::string& extraSpace) {
    return "[Info]\r\nver=1\r\ntitle=hostile\r\ndirection=0\r\n"
           "[Skin]\r\nfile=frame.bmp\r\nupleft=20 20\r\nupmid=20 20\r\nupright=20 20\r\n"
           "ctleft=20 20\r\nctright=20 20\r\nbtleft=20 20\r\nbtmid=20 20\r\nbtright=20 20\r\n"
           "[Make]\r\nstretch_mode=0\r\nextraspace=" + extraSpace + "\r\npic_drawpt=20 20\r\n";
}

void WriteSkinFolder(const fs::path& home, const std::string& extraSpace) {
    const fs::path skin = home / "skin";
    WriteText(skin / "hostile.ini", SkinDefinition(extraSpace));
    km::test::WritePicture(skin / "frame.bmp", 60, 60, 1);
}

// The catalogue as the program writes it, then every piece size of the skin's record made
// INT_MAX: the folder's sums still match, so the record is trusted as read.
bool PoisonCatalogueRecord(const fs::path& home) {
    const fs::path skin = home / "skin";
    const auto rebuilt = skins::RebuildSkinCatalogue(skin, platform::UiLanguage::English, {}, {});
    if (rebuilt.status != skins::RebuildStatus::Written || rebuilt.catalogue.skins.size() != 2) return false;
    std::vector<skins::FrameSkin> records = rebuilt.catalogue.skins;
    skins::FramePieces& p = records[1].pieces[0];
    for (skins::PieceSize* size : {&p.upLeft, &p.upMid, &p.upRight, &p.ctLeft, &p.ctRight, &p.btLeft,
                                   &p.btMid, &p.btRight})
        *size = {INT_MAX, INT_MAX};
    std::ifstream in(skin / skins::kCatalogueFileName, std::ios::binary);
    std::vector<std::uint8_t> head(20);
    in.read(reinterpret_cast<char*>(head.data()), 20);
    const auto header = skins::DecodeCatalogueHeader(head);
    if (!header) return false;
    Write(skin / skins::kCatalogueFileName, skins::EncodeCatalogue(*header, {}, records));
    return true;
}

// A flat 512 x 512 AVIF tile of ours. (A 10-bit tile is not made here: libheif 1.15 hands
// libaom 3.6 a profile that fails its own assertion.)
km::test::heif::CodedPicture AvifTile() {
    constexpr int kSide = 512;
    std::vector<std::uint8_t> bgr(kSide * kSide * 3, 0x60);
    const auto file = platform::EncodeAvif(platform::RasterView{bgr.data(), kSide, kSide, kSide * 3}, 50);
    return file ? km::test::heif::TakeCodedPicture(*file) : km::test::heif::CodedPicture{};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_hostile_inputs FOLDER\n";
        return 2;
    }
    const fs::path out = argv[1];
    const fs::path in = out / "inputs";
    using namespace km::test;
    Write(in / "jpeg-progressive-claim.jpg", ClaimJpegSize(EncodeNoiseJpeg(224, 224, true), 29999, 13333));
    Write(in / "jpeg-baseline-claim.jpg", ClaimJpegSize(EncodeNoiseJpeg(60, 60, false), 29999, 13333));
    Write(in / "jpeg-scan-cut.jpg", CutScanKeepingEndMarker(EncodeNoiseJpeg(600, 400, false), 1.0 / 3));
    Write(in / "bmp-rle8-cut.bmp", Rle8Bmp(600, 400, 400 / 3));
    Write(in / "bmp-claim.bmp", BmpClaiming(20000, 20000));
    Write(in / "png-claim.png", PngClaiming(20000, 20000));
    Write(in / "tiff-claim.tif", TiffClaiming(20000, 20000));
    Write(in / "gif-claim.gif", GifClaiming(20000, 20000));
    Write(in / "emf-claim.emf", EmfClaiming(20000, 20000));
    Write(out / "mark" / "mark-claim.png", PngClaiming(20000, 20000));
    // 33 x 33 references to one 512-pixel tile: 16896 x 16896, in a file of some kilobytes.
    const auto tile = AvifTile();
    if (!tile.ok) {
        std::cerr << "make_hostile_inputs: no AVIF tile\n";
        return 1;
    }
    Write(in / "heif-grid-ispe64.avif", heif::GridOfOneTile("avif", tile, 33, 33, 16896, 16896, 64, 64));
    Write(in / "heif-grid-honest.avif", heif::GridOfOneTile("avif", tile, 33, 33, 16896, 16896, 16896, 16896));
    // Within the budget with libheif's own planes counted: 6 x 6 tiles, 9.4 megapixels.
    Write(in / "heif-grid-small.avif", heif::GridOfOneTile("avif", tile, 6, 6, 3072, 3072, 3072, 3072));
    Write(out / "mark" / "mark-grid.avif", heif::GridOfOneTile("avif", tile, 6, 6, 3072, 3072, 3072, 3072));
    for (int i = 1; i <= 12; ++i) km::test::WritePicture(out / "photos" / ("photo" + std::to_string(i) + ".jpg"), 320, 240);
    km::test::WritePicture(out / "photo" / "photo.jpg", 320, 240);
    WriteSkinFolder(out / "home-extraspace", "30000 30000");
    WriteSkinFolder(out / "home-pieces", "40 40");
    if (!PoisonCatalogueRecord(out / "home-pieces")) {
        std::cerr << "make_hostile_inputs: could not write the catalogue\n";
        return 1;
    }
    std::cout << out.string() << '\n';
    return 0;
}

/*
 * Turns a SkinDesign into skin folder files. Each art is painted, with its picture area filled
 * unless it has alpha, and saved as a PNG with alpha or a 24-bit BMP. A definition text with
 * [Info], [Skin] and [Make] sections is then written beside the bitmaps. WriteSkin writes every
 * bitmap before the .ini and stops at the first bitmap it cannot write.
 */
#include "skin_files.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "imaging/photo_buffer.h"
#include "platform/graphics/image_encode.h"

namespace km::tools {
namespace {

bool WriteBitmap(const platform::Bitmap& bitmap, const std::filesystem::path& path, bool alpha) {
    if (alpha) return platform::EncodePngWithAlpha(path, bitmap.View());
    imaging::PhotoBuffer bgr(bitmap.Width(), bitmap.Height());
    const platform::RasterView view = bgr.View();
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) std::memcpy(view.Row(y) + 3 * x, bitmap.Row(y) + 4 * x, 3);
    return platform::EncodeBmp(path, view);
}

void WritePieces(std::ostream& out, const FrameArt& art, const char* suffix) {
    const Border& p = art.pieces;
    // Every piece is given as width then height, and the middle pieces take their length from
    // edgeWidth or edgeHeight.
    out << "\n[Skin" << suffix << "]\n"
        << "file=" << art.file << "\n"
        << "upleft=" << p.left << ' ' << p.top << "\n"
        << "upmid=" << art.edgeWidth << ' ' << p.top << "\n"
        << "upright=" << p.right << ' ' << p.top << "\n"
        << "ctleft=" << p.left << ' ' << art.edgeHeight << "\n"
        << "ctright=" << p.right << ' ' << art.edgeHeight << "\n"
        << "btleft=" << p.left << ' ' << p.bottom << "\n"
        << "btmid=" << art.edgeWidth << ' ' << p.bottom << "\n"
        << "btright=" << p.right << ' ' << p.bottom << "\n";
    const Border& m = art.margins;
    // extraspace is the total margin per axis. Margins of 20, 15, 20, 25 give extraspace=40 40 and
    // pic_drawpt=20 15.
    out << "\n[Make" << suffix << "]\n"
        << "stretch_mode=" << art.stretchMode << "\n"
        << "extraspace=" << m.left + m.right << ' ' << m.top + m.bottom << "\n"
        << "pic_drawpt=" << m.left << ' ' << m.top << "\n";
}

}  // namespace

platform::Bitmap PaintFrameArt(const FrameArt& art) {
    const ArtGeometry at = art.Geometry();
    return Paint(art.BitmapWidth(), art.BitmapHeight(), [&](float x, float y) {
        const bool inPicture = x >= at.picLeft && x < at.picRight && y >= at.picTop && y < at.picBottom;
        // Opaque arts get a flat background where the picture goes. Arts with alpha let the shader
        // decide there too.
        return inPicture && !art.alpha ? art.background : art.shade(x, y, at);
    });
}

std::string DefinitionText(const SkinDesign& skin) {
    std::ostringstream out;
    for (const std::string& note : skin.notes) out << "; " << note << "\n";
    // The blank line is written only when notes exist, separating them from [Info].
    if (!skin.notes.empty()) out << "\n";
    out << "[Info]\n"
        << "ver=" << skin.version << "\n"
        << "title=" << skin.title << "\n"
        << "direction=" << skin.Direction() << "\n";
    if (!skin.type.empty()) out << "type=" << skin.type << "\n";
    // One art is written without a suffix. Otherwise the first two arts become -Horz and -Vert,
    // and any further art is not written.
    if (skin.arts.size() == 1) {
        WritePieces(out, skin.arts[0], "");
    } else {
        WritePieces(out, skin.arts[0], "-Horz");
        WritePieces(out, skin.arts[1], "-Vert");
    }
    return out.str();
}

bool WriteSkin(const SkinDesign& skin, const std::filesystem::path& folder) {
    for (const FrameArt& art : skin.arts) {
        if (!WriteBitmap(PaintFrameArt(art), folder / art.file, art.alpha)) {
            std::cerr << "cannot write " << (folder / art.file) << "\n";
            return false;
        }
    }
    // Binary mode keeps the LF line ends on every platform.
    std::ofstream ini(folder / (skin.stem + ".ini"), std::ios::binary);
    ini << DefinitionText(skin);
    // Closing first means a failed final flush also shows in the stream state tested below.
    ini.close();
    if (!ini) std::cerr << "cannot write " << (folder / (skin.stem + ".ini")) << "\n";
    return static_cast<bool>(ini);
}

}  // namespace km::tools

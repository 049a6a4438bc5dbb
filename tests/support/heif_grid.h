// Test support: HEIF and AVIF files built around the coded picture of another one, so that tests
// can state exactly which items, properties and references a file holds: a grid naming one tile
// many times, a size box that lies about the grid, a turn that belongs to the thumbnail only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/heif_boxes.h"

namespace km::test::heif {

using Bytes = std::vector<std::uint8_t>;

inline void Put(Bytes& out, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}
inline void PutType(Bytes& out, const char* type) { out.insert(out.end(), type, type + 4); }

inline Bytes MakeBox(const char* type, const Bytes& payload) {
    Bytes box;
    Put(box, payload.size() + 8, 4);
    PutType(box, type);
    box.insert(box.end(), payload.begin(), payload.end());
    return box;
}
inline Bytes FullBox(const char* type, int version, std::uint32_t flags, const Bytes& payload) {
    Bytes content;
    Put(content, version, 1);
    Put(content, flags, 3);
    content.insert(content.end(), payload.begin(), payload.end());
    return MakeBox(type, content);
}
inline Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes Ispe(std::uint32_t width, std::uint32_t height) {
    Bytes sizes;
    Put(sizes, width, 4);
    Put(sizes, height, 4);
    return FullBox("ispe", 0, 0, sizes);
}
/// A turn of quarter turns counter-clockwise.
inline Bytes Irot(int quarterTurns) { return MakeBox("irot", Bytes{static_cast<std::uint8_t>(quarterTurns & 3)}); }

/// The coded picture of a single-picture file: its item type, its property boxes whole (size
/// and type included), its data, and its stored size.
struct CodedPicture {
    std::string type;
    std::vector<Bytes> properties;  // without ispe and any turn or mirror
    Bytes data;
    std::uint32_t width = 0, height = 0;
    bool ok = false;
};

inline CodedPicture TakeCodedPicture(const Bytes& file) {
    CodedPicture picture;
    const auto meta = platform::detail::ReadHeifMeta(file);
    if (!meta) return picture;
    const auto* item = meta->Item(meta->primary);
    if (!item) return picture;
    picture.type = item->type;
    for (const std::uint16_t index : item->properties) {
        const auto& property = meta->properties[index - 1];
        if (property.type == "ispe" || property.type == "irot" || property.type == "imir") continue;
        // Every property box our files hold has a 32-bit size: the header is the 8 bytes before.
        picture.properties.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(property.payload - 8),
                                        file.begin() + static_cast<std::ptrdiff_t>(property.payload + property.size));
    }
    const auto data = meta->ItemData(file, *item, SIZE_MAX);
    const auto size = meta->ImageSpatialExtent(file, *item);
    if (!data || !size) return picture;
    picture.data = *data;
    picture.width = size->first;
    picture.height = size->second;
    picture.ok = true;
    return picture;
}

/// One item of a file being built: type, the property boxes it is associated with (the first
/// marked essential when it is a coded picture), its data, and where that data goes.
struct Item {
    std::string type;
    std::vector<Bytes> properties;
    Bytes data;
    bool inIdat = false;  // a derived picture's description lives in the meta box's idat
    std::vector<std::uint32_t> derivedFrom{};  // dimg
    std::vector<std::uint32_t> thumbnailOf{};  // thmb
    std::vector<std::uint32_t> auxiliaryOf{};  // auxl
};

/// A whole file of items (ids 1, 2, ...) with primary as the shown one; brand "avif" or "heic".
inline Bytes BuildFile(const char* brand, const std::vector<Item>& items, std::uint32_t primary) {
    Bytes ftypPayload;
    PutType(ftypPayload, brand);
    Put(ftypPayload, 0, 4);
    for (const char* compatible : {"mif1", brand, "miaf"}) PutType(ftypPayload, compatible);
    const Bytes ftyp = MakeBox("ftyp", ftypPayload);

    Bytes hdlr;
    Put(hdlr, 0, 4);
    PutType(hdlr, "pict");
    Put(hdlr, 0, 12);
    hdlr.push_back(0);
    Bytes pitm;
    Put(pitm, primary, 2);

    Bytes infos;
    Put(infos, items.size(), 2);
    Bytes properties, associations, references, idat;
    std::uint16_t propertyCount = 0;
    Put(associations, items.size(), 4);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const auto id = static_cast<std::uint32_t>(i + 1);
        Bytes infe;
        Put(infe, id, 2);
        Put(infe, 0, 2);
        PutType(infe, item.type.c_str());
        infe.push_back(0);  // empty name
        infos = Join({infos, FullBox("infe", 2, 0, infe)});
        Put(associations, id, 2);
        Put(associations, item.properties.size(), 1);
        for (std::size_t p = 0; p < item.properties.size(); ++p) {
            properties = Join({properties, item.properties[p]});
            ++propertyCount;
            const bool essential = p == 0 && item.type != "grid" && item.type != "iovl";
            Put(associations, (essential ? 0x80 : 0) | propertyCount, 1);
        }
        for (const auto* list : {&item.derivedFrom, &item.thumbnailOf, &item.auxiliaryOf}) {
            if (list->empty()) continue;
            Bytes reference;
            Put(reference, id, 2);
            Put(reference, list->size(), 2);
            for (const std::uint32_t to : *list) Put(reference, to, 2);
            const char* type = list == &item.derivedFrom ? "dimg" : list == &item.thumbnailOf ? "thmb" : "auxl";
            references = Join({references, MakeBox(type, reference)});
        }
    }
    // iloc version 1: 4-byte offsets and lengths, no base offset; file offsets are patched below.
    Bytes iloc;
    Put(iloc, 0x44, 1);
    Put(iloc, 0x00, 1);
    Put(iloc, items.size(), 2);
    std::vector<std::size_t> offsetFields;
    std::size_t idatOffset = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Put(iloc, i + 1, 2);
        Put(iloc, items[i].inIdat ? 1 : 0, 2);
        Put(iloc, 0, 2);
        Put(iloc, 1, 2);
        offsetFields.push_back(iloc.size());
        Put(iloc, items[i].inIdat ? idatOffset : 0, 4);
        Put(iloc, items[i].data.size(), 4);
        if (items[i].inIdat) {
            idatOffset += items[i].data.size();
            idat = Join({idat, items[i].data});
        }
    }
    const Bytes iprp = MakeBox("iprp", Join({MakeBox("ipco", properties), FullBox("ipma", 0, 0, associations)}));
    const auto meta = [&](const Bytes& ilocBox) {
        return FullBox("meta", 0, 0,
                       Join({FullBox("hdlr", 0, 0, hdlr), FullBox("pitm", 0, 0, pitm), ilocBox,
                             FullBox("iinf", 0, 0, infos), references.empty() ? Bytes{} : FullBox("iref", 0, 0, references),
                             iprp, MakeBox("idat", idat)}));
    };
    const std::size_t mdatStart = ftyp.size() + meta(FullBox("iloc", 1, 0, iloc)).size() + 8;
    std::size_t at = mdatStart;
    Bytes mdat;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].inIdat) continue;
        for (int b = 0; b < 4; ++b) iloc[offsetFields[i] + b] = static_cast<std::uint8_t>(at >> (24 - 8 * b));
        at += items[i].data.size();
        mdat = Join({mdat, items[i].data});
    }
    return Join({ftyp, meta(FullBox("iloc", 1, 0, iloc)), MakeBox("mdat", mdat)});
}

/// A grid of rows x columns naming one tile (the coded picture) every time, with an output size
/// and an ispe of its own that may differ from it.
inline Bytes GridOfOneTile(const char* brand, const CodedPicture& tile, int rows, int columns,
                           std::uint32_t outputWidth, std::uint32_t outputHeight, std::uint32_t ispeWidth,
                           std::uint32_t ispeHeight) {
    Item coded{tile.type, tile.properties, tile.data};
    coded.properties.push_back(Ispe(tile.width, tile.height));
    Bytes description;
    const bool wide = outputWidth > 0xFFFF || outputHeight > 0xFFFF;
    Put(description, 0, 1);
    Put(description, wide ? 1 : 0, 1);
    Put(description, rows - 1, 1);
    Put(description, columns - 1, 1);
    Put(description, outputWidth, wide ? 4 : 2);
    Put(description, outputHeight, wide ? 4 : 2);
    Item grid{"grid", {Ispe(ispeWidth, ispeHeight)}, description, true};
    grid.derivedFrom.assign(static_cast<std::size_t>(rows) * columns, 1);
    return BuildFile(brand, {coded, grid}, 2);
}

}  // namespace km::test::heif

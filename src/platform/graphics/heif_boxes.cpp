/*
 * Parses the box structure of a HEIF file far enough to collect, per item id, the item's type,
 * references, extents and property indices, along with the file's property list. ReadHeifMeta
 * scans top-level boxes up to meta, then reads pitm, idat, iinf, iprp, iref and iloc into one
 * HeifMeta. The Read helpers all fill that shared object keyed by item id, so any of them may
 * create an item that another one completes. Box and field reads go through Reader, which stops at
 * the end of its range and records a failure rather than read past it. The other functions answer
 * questions about a finished HeifMeta: item bytes, ispe size, a recursive size check of derived
 * items, auxiliary pictures and the primary's own rotation and mirror.
 */
#include "platform/graphics/heif_boxes.h"

#include <algorithm>
#include <string_view>


namespace km::platform::detail {
namespace {

// HeifItemPictureSizeStep fails once depth exceeds this, so reference cycles running through
// several items still end.
constexpr int kMaxDepth = 4;                   // a grid of identities of grids is already unusual
// Caps box lists and the declared iloc and ipma counts, so a huge count fails at once instead of
// running a long loop.
constexpr std::size_t kMaxEntries = 1 << 16;   // items, properties, associations, references

// Big-endian reads that fail past the end of their range instead of reading beyond it.
class Reader {
public:
    // at and end are absolute offsets into bytes, and end must lie within the span, because reads
    // check only against end.
    Reader(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end) : bytes_(bytes), at_(at), end_(end) {}
    bool Read(int size, std::uint64_t& value) {
        // Fails for sizes outside 0..8 or when fewer than size bytes remain. The failure sticks in
        // ok_, so a run of Get calls can be checked once with Ok(). A size of 0 reads nothing and
        // yields 0, which iloc relies on for absent fields.
        if (size < 0 || size > 8 || at_ > end_ || end_ - at_ < static_cast<std::size_t>(size)) return ok_ = false;
        value = 0;
        // Big-endian: bytes 01 02 read with size 2 give 0x0102, which is 258.
        for (int i = 0; i < size; ++i) value = value << 8 | bytes_[at_ + i];
        at_ += static_cast<std::size_t>(size);
        return true;
    }
    // Returns 0 on failure, so the caller must check Ok() before trusting the value.
    std::uint64_t Get(int size) {
        std::uint64_t value = 0;
        Read(size, value);
        return value;
    }
    // Reads a four-character box or item type. On failure it returns an empty string and leaves
    // the position where it was.
    std::string Type() {
        if (at_ > end_ || end_ - at_ < 4) {
            ok_ = false;
            return {};
        }
        std::string type(reinterpret_cast<const char*>(bytes_.data() + at_), 4);
        at_ += 4;
        return type;
    }
    bool Ok() const { return ok_; }
    std::size_t At() const { return at_; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_, end_;
    bool ok_ = true;
};

// payload is an absolute offset into the file, and size excludes the header.
struct Box {
    std::string type;
    std::size_t payload = 0, size = 0;  // content, after the size, type and any large size
    std::size_t End() const { return payload + size; }
};

// The size field counts the header. A value of 1 means a 64-bit size follows the type, and 0 means
// the box runs to end. For example, size 16 at offset 100 gives a payload at 108 with size 8. The
// box is rejected if it is smaller than its own header or runs past end.
std::optional<Box> BoxAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t end) {
    Reader reader(bytes, at, end);
    std::uint64_t size = reader.Get(4);
    Box box{reader.Type(), 0, 0};
    if (size == 1) size = reader.Get(8);
    else if (size == 0) size = end - at;
    if (!reader.Ok()) return std::nullopt;
    box.payload = reader.At();
    // The header is 8 bytes, or 16 when a 64-bit size is present.
    const std::size_t header = box.payload - at;
    if (size < header || size > end - at) return std::nullopt;
    box.size = static_cast<std::size_t>(size) - header;
    return box;
}

// The children of [begin, end), all of which must be whole boxes.
std::optional<std::vector<Box>> Children(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end) {
    std::vector<Box> boxes;
    // Because BoxAt rejects sizes smaller than the header, each step advances at least 8 bytes and
    // the loop ends. Trailing bytes that are not a whole box fail the entire list.
    for (std::size_t at = begin; at < end;) {
        const auto box = BoxAt(bytes, at, end);
        if (!box || boxes.size() >= kMaxEntries) return std::nullopt;
        boxes.push_back(*box);
        at = box->End();
    }
    return boxes;
}

// Returns the first box of that type, so later duplicates are ignored. The pointer is valid only
// while the vector lives.
const Box* Find(const std::vector<Box>& boxes, std::string_view type) {
    const auto found = std::find_if(boxes.begin(), boxes.end(), [&](const Box& b) { return b.type == type; });
    return found == boxes.end() ? nullptr : &*found;
}

// iinf is a full box (a version byte and three flag bytes) whose entry count is 2 bytes wide in
// version 0 and 4 bytes otherwise. Having fewer children than the count fails, while extra
// children are allowed. Children that are not infe are skipped. A later infe with the same id
// overwrites the type.
bool ReadItemInfo(std::span<const std::uint8_t> file, const Box& iinf, HeifMeta& meta) {
    Reader reader(file, iinf.payload, iinf.End());
    const auto version = reader.Get(1);
    reader.Get(3);
    const std::uint64_t count = reader.Get(version == 0 ? 2 : 4);
    if (!reader.Ok()) return false;
    const auto entries = Children(file, reader.At(), iinf.End());
    if (!entries || entries->size() < count) return false;
    for (const Box& infe : *entries) {
        if (infe.type != "infe") continue;
        Reader entry(file, infe.payload, infe.End());
        const auto infeVersion = entry.Get(1);
        entry.Get(3);
        if (infeVersion < 2) continue;  // no item type: nothing we look at
        const auto id = static_cast<std::uint32_t>(entry.Get(infeVersion == 2 ? 2 : 4));
        entry.Get(2);  // protection index
        std::string type = entry.Type();
        if (!entry.Ok()) return false;
        // Indexing the map creates the item if no other box has named it yet.
        meta.items[id].type = std::move(type);
    }
    return true;
}

// Each child of iref is a reference box whose type names the relation. It holds a source id, a
// 2-byte count and that many target ids, with ids 2 bytes wide in version 0 and 4 otherwise. Only
// dimg, thmb and auxl are kept. Targets are appended, so two dimg boxes from one item join into
// one list.
bool ReadReferences(std::span<const std::uint8_t> file, const Box& iref, HeifMeta& meta) {
    Reader reader(file, iref.payload, iref.End());
    const auto version = reader.Get(1);
    reader.Get(3);
    if (!reader.Ok()) return false;
    const int idSize = version == 0 ? 2 : 4;
    const auto references = Children(file, reader.At(), iref.End());
    if (!references) return false;
    for (const Box& reference : *references) {
        if (reference.type != "dimg" && reference.type != "thmb" && reference.type != "auxl") continue;
        Reader entry(file, reference.payload, reference.End());
        const auto from = static_cast<std::uint32_t>(entry.Get(idSize));
        const auto count = entry.Get(2);
        auto& list = reference.type == "dimg"   ? meta.items[from].derivedFrom
                     : reference.type == "thmb" ? meta.items[from].thumbnailOf
                                                : meta.items[from].auxiliaryOf;
        // The count is not capped, but every id must fit inside the reference box, so a failed
        // read ends the loop.
        for (std::uint64_t i = 0; i < count && entry.Ok(); ++i) list.push_back(static_cast<std::uint32_t>(entry.Get(idSize)));
        if (!entry.Ok()) return false;
    }
    return true;
}

// Field widths are packed in nibbles. For example, a sizes byte of 0x44 means 4-byte offsets and
// lengths, and a version 1 more byte of 0x40 means a 4-byte base and no index. A width over 8
// makes Read fail, and a width of 0 reads 0. Each extent stores base plus offset.
bool ReadLocations(std::span<const std::uint8_t> file, const Box& iloc, HeifMeta& meta) {
    Reader reader(file, iloc.payload, iloc.End());
    const auto version = reader.Get(1);
    reader.Get(3);
    const auto sizes = reader.Get(1), more = reader.Get(1);
    const int offsetSize = static_cast<int>(sizes >> 4), lengthSize = static_cast<int>(sizes & 15);
    const int baseSize = static_cast<int>(more >> 4), indexSize = version >= 1 ? static_cast<int>(more & 15) : 0;
    const std::uint64_t count = reader.Get(version < 2 ? 2 : 4);
    if (!reader.Ok() || version > 2 || count > kMaxEntries) return false;
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto id = static_cast<std::uint32_t>(reader.Get(version < 2 ? 2 : 4));
        HeifItem& item = meta.items[id];
        // The low four bits of this field give the construction method. ItemData accepts only 0
        // (file offsets) and 1 (offsets into idat).
        item.construction = version >= 1 ? static_cast<int>(reader.Get(2) & 15) : 0;
        reader.Get(2);  // data reference index
        const std::uint64_t base = reader.Get(baseSize);
        const std::uint64_t extents = reader.Get(2);
        // Cleared so that a repeated id keeps only its last extent list.
        item.extents.clear();
        for (std::uint64_t e = 0; e < extents && reader.Ok(); ++e) {
            reader.Get(indexSize);
            const std::uint64_t offset = reader.Get(offsetSize), length = reader.Get(lengthSize);
            item.extents.push_back({base + offset, length});
        }
        if (!reader.Ok()) return false;
    }
    return true;
}

// The ipco children become the property list in file order, where index 1 names the first entry.
// In ipma, flag bit 1 selects 2-byte associations with 15-bit indices instead of 1-byte ones with
// 7-bit indices. The top bit is masked off, so 0x83 gives index 3. Every ipma box is read, not
// just the first.
bool ReadProperties(std::span<const std::uint8_t> file, const Box& iprp, HeifMeta& meta) {
    const auto children = Children(file, iprp.payload, iprp.End());
    if (!children) return false;
    const Box* ipco = Find(*children, "ipco");
    if (!ipco) return false;
    const auto properties = Children(file, ipco->payload, ipco->End());
    if (!properties) return false;
    for (const Box& property : *properties) meta.properties.push_back({property.type, property.payload, property.size});
    for (const Box& ipma : *children) {
        if (ipma.type != "ipma") continue;
        Reader reader(file, ipma.payload, ipma.End());
        const auto version = reader.Get(1);
        const auto flags = reader.Get(3);
        const std::uint64_t count = reader.Get(4);
        if (!reader.Ok() || count > kMaxEntries) return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const auto id = static_cast<std::uint32_t>(reader.Get(version < 1 ? 2 : 4));
            const auto associations = reader.Get(1);
            for (std::uint64_t a = 0; a < associations && reader.Ok(); ++a) {
                const auto index = (flags & 1) ? reader.Get(2) & 0x7FFF : reader.Get(1) & 0x7F;
                // Index 0 means no property and is dropped. Indices are not checked against the
                // list here; PropertyOf skips any that are out of range.
                if (index != 0) meta.items[id].properties.push_back(static_cast<std::uint16_t>(index));
            }
            if (!reader.Ok()) return false;
        }
    }
    return true;
}

}  // namespace

const HeifItem* HeifMeta::Item(std::uint32_t id) const {
    const auto found = items.find(id);
    return found == items.end() ? nullptr : &found->second;
}

// Returns the first property of the given type in the item's association order. Index i maps to
// properties[i - 1], and out-of-range indices are ignored.
const HeifProperty* HeifMeta::PropertyOf(const HeifItem& item, std::string_view type) const {
    for (const std::uint16_t index : item.properties) {
        if (index >= 1 && index <= properties.size() && properties[index - 1].type == type) return &properties[index - 1];
    }
    return nullptr;
}

// Joins the item's extents in order, taking the bytes from the whole file (method 0) or from the
// idat payload (method 1), with offsets relative to that area. The result stops at limit bytes,
// and an item with no extents yields an empty vector. For example, with an idat of 100 bytes, an
// extent at offset 40 with length 0 takes the last 60 bytes.
std::optional<std::vector<std::uint8_t>> HeifMeta::ItemData(std::span<const std::uint8_t> file, const HeifItem& item,
                                                            std::size_t limit) const {
    if (item.construction != 0 && item.construction != 1) return std::nullopt;
    const std::size_t areaStart = item.construction == 1 ? idatPayload : 0;
    const std::size_t areaSize = item.construction == 1 ? idatSize : file.size();
    std::vector<std::uint8_t> data;
    for (const HeifItem::Extent& extent : item.extents) {
        // A length of 0 means "to the end of the area".
        if (extent.offset > areaSize) return std::nullopt;
        const std::uint64_t length = extent.length == 0 ? areaSize - extent.offset : extent.length;
        if (length > areaSize - extent.offset) return std::nullopt;
        // limit - data.size() cannot underflow, because the loop breaks as soon as data reaches
        // limit.
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(length, limit - data.size()));
        const auto start = file.begin() + static_cast<std::ptrdiff_t>(areaStart + extent.offset);
        data.insert(data.end(), start, start + static_cast<std::ptrdiff_t>(take));
        if (data.size() >= limit) break;
    }
    return data;
}

// The ispe body is 4 bytes of version and flags followed by a 32-bit width and a 32-bit height.
std::optional<std::pair<std::uint32_t, std::uint32_t>> HeifMeta::ImageSpatialExtent(
    std::span<const std::uint8_t> file, const HeifItem& item) const {
    const HeifProperty* ispe = PropertyOf(item, "ispe");
    if (!ispe) return std::nullopt;
    Reader reader(file, ispe->payload, ispe->payload + ispe->size);
    reader.Get(4);  // version and flags
    const auto width = static_cast<std::uint32_t>(reader.Get(4)), height = static_cast<std::uint32_t>(reader.Get(4));
    if (!reader.Ok()) return std::nullopt;
    return std::pair{width, height};
}

// pitm, iinf and iprp are required, while iref and iloc are optional. The final check passes if
// any box created an item for the primary id, an ipma entry included.
std::optional<HeifMeta> ReadHeifMeta(std::span<const std::uint8_t> file) {
    // A file may end in a partly written box after its meta: only the boxes up to meta count.
    std::optional<Box> meta;
    for (std::size_t at = 0; at < file.size() && !meta;) {
        const auto box = BoxAt(file, at, file.size());
        if (!box) return std::nullopt;
        if (box->type == "meta") meta = box;
        at = box->End();
    }
    // The meta box needs at least its 4 bytes of version and flags before its children start.
    if (!meta || meta->size < 4) return std::nullopt;
    const auto children = Children(file, meta->payload + 4, meta->End());  // meta is a full box
    if (!children) return std::nullopt;
    HeifMeta found;
    const Box* pitm = Find(*children, "pitm");
    if (!pitm) return std::nullopt;
    Reader primary(file, pitm->payload, pitm->End());
    const auto version = primary.Get(1);
    primary.Get(3);
    found.primary = static_cast<std::uint32_t>(primary.Get(version == 0 ? 2 : 4));
    if (!primary.Ok()) return std::nullopt;
    if (const Box* idat = Find(*children, "idat")) found.idatPayload = idat->payload, found.idatSize = idat->size;
    const Box* iinf = Find(*children, "iinf");
    const Box* iprp = Find(*children, "iprp");
    if (!iinf || !iprp || !ReadItemInfo(file, *iinf, found) || !ReadProperties(file, *iprp, found)) return std::nullopt;
    if (const Box* iref = Find(*children, "iref"); iref && !ReadReferences(file, *iref, found)) return std::nullopt;
    if (const Box* iloc = Find(*children, "iloc"); iloc && !ReadLocations(file, *iloc, found)) return std::nullopt;
    if (!found.Item(found.primary)) return std::nullopt;
    return found;
}

// Finds the output size of an item and passes it to fits with context, checking every input of a
// derived item the same way first. The result marks grid, iovl and iden as derived. Coded items
// take their size from ispe.
std::optional<HeifPictureSize> HeifItemPictureSizeStep(std::span<const std::uint8_t> file, const HeifMeta& meta,
                                                       std::uint32_t id, int depth,
                                                       bool (*fits)(const void*, std::uint32_t, std::uint32_t),
                                                       const void* context) {
    const HeifItem* item = meta.Item(id);
    if (!item || depth > kMaxDepth) return std::nullopt;
    const auto admitted = [&](std::uint32_t width, std::uint32_t height) -> std::optional<HeifPictureSize> {
        if (width == 0 || height == 0 || !fits(context, width, height)) return std::nullopt;
        return HeifPictureSize{width, height, item->type == "grid" || item->type == "iovl" || item->type == "iden"};
    };
    if (item->type == "grid" || item->type == "iovl") {
        // grid: version, flags, rows - 1, columns - 1, then the output size; iovl: version,
        // flags, four fill values, then the output size. Flag 1: 32-bit sizes.
        const auto data = meta.ItemData(file, *item, 32);
        if (!data) return std::nullopt;
        const std::size_t sizeAt = item->type == "grid" ? 4 : 10;
        Reader reader(*data, 0, data->size());
        reader.Get(1);
        const int fieldSize = (reader.Get(1) & 1) ? 4 : 2;
        Reader sizes(*data, sizeAt, data->size());
        const auto width = static_cast<std::uint32_t>(sizes.Get(fieldSize));
        const auto height = static_cast<std::uint32_t>(sizes.Get(fieldSize));
        if (!reader.Ok() || !sizes.Ok()) return std::nullopt;
        if (item->type == "grid") {
            // These bytes exist, since reading the sizes at offset 4 succeeded. Rows - 1 = 1 and
            // columns - 1 = 2 give 2 × 3 = 6 tiles, so derivedFrom must list exactly 6 ids.
            const std::size_t tiles = std::size_t{(*data)[2] + 1u} * ((*data)[3] + 1u);
            if (item->derivedFrom.size() != tiles) return std::nullopt;
        }
        if (item->derivedFrom.empty()) return std::nullopt;
        // Every input is a picture within the budget too; one tile named many times is checked once.
        std::vector<std::uint32_t> inputs = item->derivedFrom;
        std::sort(inputs.begin(), inputs.end());
        inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
        for (const std::uint32_t input : inputs) {
            // A direct self-reference is rejected here, and longer cycles stop at kMaxDepth. Each
            // input must also pass fits.
            if (input == id || !HeifItemPictureSizeStep(file, meta, input, depth + 1, fits, context)) return std::nullopt;
        }
        return admitted(width, height);
    }
    if (item->type == "iden") {
        // An identity item needs exactly one input, and its size is that input's size.
        if (item->derivedFrom.size() != 1 || item->derivedFrom[0] == id) return std::nullopt;
        const auto input = HeifItemPictureSizeStep(file, meta, item->derivedFrom[0], depth + 1, fits, context);
        if (!input) return std::nullopt;
        return admitted(input->width, input->height);
    }
    const auto extent = meta.ImageSpatialExtent(file, *item);
    if (!extent) return std::nullopt;
    return admitted(extent->first, extent->second);
}

// Collects the ids of items whose auxl reference names the primary item.
std::vector<std::uint32_t> AuxiliaryPicturesOfPrimary(const HeifMeta& meta) {
    std::vector<std::uint32_t> found;
    for (const auto& [id, item] : meta.items)
        if (std::find(item.auxiliaryOf.begin(), item.auxiliaryOf.end(), meta.primary) != item.auxiliaryOf.end())
            found.push_back(id);
    return found;
}

// True when the primary item has an irot or imir property associated with it.
bool PrimaryTurnsItself(const HeifMeta& meta) {
    const HeifItem* primary = meta.Item(meta.primary);
    return primary && (meta.PropertyOf(*primary, "irot") || meta.PropertyOf(*primary, "imir"));
}

// Composes irot and imir with Then in the order they appear in the primary's association list, so
// that order decides which is applied first. Only the first property of each kind counts, as with
// PropertyOf. irot's low two bits are passed negated to OrientationOf, and bit 0 of imir chooses
// Flip over Mirror.
Orientation PrimaryOwnTurn(std::span<const std::uint8_t> file, const HeifMeta& meta) {
    Orientation turn = Orientation::Normal;
    const HeifItem* primary = meta.Item(meta.primary);
    if (!primary) return turn;
    // The first of each kind counts, as for every other property.
    const HeifProperty* irot = meta.PropertyOf(*primary, "irot");
    const HeifProperty* imir = meta.PropertyOf(*primary, "imir");
    for (const std::uint16_t index : primary->properties) {
        if (index < 1 || index > meta.properties.size()) continue;
        const HeifProperty* property = &meta.properties[index - 1];
        // The byte is read straight from the file, so the payload offset is checked against its
        // size here.
        if ((property != irot && property != imir) || property->size < 1 || property->payload >= file.size()) continue;
        const int value = file[property->payload];
        turn = Then(turn, property == irot ? OrientationOf(-(value & 3), false)
                                           : (value & 1) ? Orientation::Flip : Orientation::Mirror);
        (property == irot ? irot : imir) = nullptr;  // listed twice, still applied once
    }
    return turn;
}

}  // namespace km::platform::detail

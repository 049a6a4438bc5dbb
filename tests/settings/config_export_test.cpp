/*
 * Checks the export of the program's settings keys to a .reg file in an XML-like layout, and the
 * import of such files back into a registry. The tests go from XmlWriter and value formatting up
 * to ExportConfiguration and ImportConfiguration, using registry files in a temporary folder made
 * for each test. Export writes a declaration, a registry root, one nested k element per level of
 * the key path, and v elements sorted by name with binary data as hex pairs; every line ends in
 * CRLF. Import reads the file line by line in pieces of bounded size, takes only values under
 * "1.0" and the preset keys, skips machine-local values and counts the lines it refuses. Other
 * tests feed in random, oversized and truncated files to check that nothing lands outside those
 * keys.
 */
#include "settings/config_export.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "platform/registry.h"
#include "settings/app_settings.h"
#include "settings/settings_store.h"
#include "settings/xml_writer.h"
#include "support/child_process.h"
#include "support/watched_fifo.h"

namespace km::settings {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using platform::RegistryValue;
using platform::UiLanguage;

// Copies the text's bytes as they are, with no terminator added.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Builds a REG_SZ value whose data is the UTF-16LE form of the UTF-8 text.
RegistryValue Sz(std::string name, std::string_view utf8) {
    return {std::move(name), platform::kRegSz, platform::Utf16LeBytes(utf8)};
}
RegistryValue Bin(std::string name, std::vector<std::uint8_t> data) {
    return {std::move(name), platform::kRegBinary, std::move(data)};
}

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the random seed and the test name, so neither runs nor tests share
        // a folder. remove_all clears anything left by an earlier run.
        folder_ = fs::temp_directory_path() /
                  ("km_config_export_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string PathOf(std::string_view name) const { return (folder_ / name).string(); }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void WriteAll(const std::string& path, std::string_view bytes) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::unique_ptr<platform::Registry> OpenRegistry() {
        // Returns only the registry pointer from the open result.
        return std::move(platform::Registry::Open(folder_ / "registry.sqlite3").registry);
    }
    static std::vector<ImportedValue> ReadAllValues(const std::string& path, UiLanguage language) {
        std::vector<ImportedValue> values;
        // ReadKeyFile reports each value through the callback in file order. Collecting them lets
        // tests check both the count and the order.
        ReadKeyFile(path, language, [&](const ImportedValue& value) { values.push_back(value); });
        return values;
    }

    fs::path folder_;
};

// The store's own layout: slot 0 with mixed-case names to sort, a titled preset, an empty one.
ExportedKey SampleStore() {
    // An ExportedKey is built as name, values, then sub-keys.
    ExportedKey slot0{"1.0", {}, {}};
    // The names are out of order and in mixed case, so the export must sort them. The expected
    // file shows the text value with an empty name as "(Default)".
    slot0.values = {Bin("wndPos", Bytes("-1")), Sz("FrameFile", ""), Sz("AddingURL", "http://a?b&c"),
                    Bin("EffectInfo2", {}), Bin("EffectInfo", {0x31, 0x32, 0x00}), Sz("Q&A", ""),
                    Sz("R&D", "x"), Sz("", "dflt"), Bin("", {})};
    ExportedKey preset1{"preset1", {Sz("Title", "My \"best\" <&>")}, {}};
    ExportedKey preset2{"preset2", {}, {}};
    return {"kelvaMIRON", {}, {slot0, preset1, preset2}};
}

// The declaration and each element start with one space, plus one more for each level of depth.
// The binary value "-1" appears as the hex pairs "2d 31".
constexpr std::string_view kSampleFile =
    " <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    " <registry>\r\n"
    "  <k name=\"HKEY_CURRENT_USER\">\r\n"
    "   <k name=\"Software\">\r\n"
    "    <k name=\"tarsel\">\r\n"
    "     <k name=\"kelvaMIRON\">\r\n"
    "      <k name=\"1.0\">\r\n"
    "       <v name=\"(Default)\" value=\"dflt\"/>\r\n"
    "       <v name=\"AddingURL\" value=\"http://a?b&amp;c\"/>\r\n"
    "       <v name=\"EffectInfo\" value=\"31 32 00\" type=\"REG_BINARY\"/>\r\n"
    "       <v name=\"EffectInfo2\" value=\"\" type=\"REG_BINARY\"/>\r\n"
    "       <v name=\"FrameFile\" value=\"\"/>\r\n"
    "       <v name=\"Q&amp;A\" value=\"\"/>\r\n"
    "       <v name=\"R&D\" value=\"x\"/>\r\n"
    "       <v name=\"wndPos\" value=\"2d 31\" type=\"REG_BINARY\"/>\r\n"
    "      </k>\r\n"
    "      <k name=\"preset1\">\r\n"
    "       <v name=\"Title\" value=\"My &quot;best&quot; &lt;&amp;>\"/>\r\n"
    "      </k>\r\n"
    "      <k name=\"preset2\"/>\r\n"
    "     </k>\r\n"
    "    </k>\r\n"
    "   </k>\r\n"
    "  </k>\r\n"
    " </registry>\r\n";

TEST_F(ConfigFileTest, KeyFileMatchesHandWrittenBytes) {
    const std::string path = PathOf("out.reg");
    WriteAll(path, "old content that must go");
    // The file already holds other text. The byte-for-byte comparison below proves that the export
    // replaced it completely.
    const KeyFileWriting written = WriteKeyFile(path, SampleStore(), kExportedKeyPath, UiLanguage::English);
    EXPECT_FALSE(written.error);
    EXPECT_FALSE(written.stopped);
    EXPECT_EQ(ReadAll(path), kSampleFile);  // ASCII only: the ANSI form, byte for byte
}

// The code page when it holds every text (what older versions and other computers read),
// otherwise the whole file in UTF-8, which its declaration names: no text is lost.
TEST_F(ConfigFileTest, TextIsWrittenInTheAnsiCodePageUnlessItWouldBeLost) {
    struct Case {
        UiLanguage language;
        std::string_view title;
        std::string_view path;  // a second text in the same file
        std::string_view titleBytes;
        std::string_view pathBytes;
    };
    // Each row gives the two texts and the bytes expected in the file for them. When the title
    // does not fit the code page, both texts keep their UTF-8 bytes, even the path that would have
    // fit.
    const Case cases[] = {
        {UiLanguage::English, "caf\xC3\xA9", "/d\xC3\xA9j\xC3\xA0", "caf\xE9", "/d\xE9j\xE0"},
        {UiLanguage::Korean, "\xEA\xB0\x80", "/", "\xB0\xA1", "/"},
        {UiLanguage::English, "\xEA\xB0\x80 \xEA\xB0\x80", "/d\xC3\xA9j\xC3\xA0", "\xEA\xB0\x80 \xEA\xB0\x80",
         "/d\xC3\xA9j\xC3\xA0"},
        {UiLanguage::Korean, "\xEA\xB0\x80", "/d\xC3\xA9j\xC3\xA0", "\xEA\xB0\x80", "/d\xC3\xA9j\xC3\xA0"},
        {UiLanguage::English, "\xE2\x82\xAC \xF0\x9F\x98\x80", "/", "\xE2\x82\xAC \xF0\x9F\x98\x80", "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string path = PathOf("title.reg");
        ExportedKey store{"kelvaMIRON", {}, {{"preset3", {Sz("OutputPath", c.path), Sz("Title", c.title)}, {}}}};
        EXPECT_FALSE(WriteKeyFile(path, store, kExportedKeyPath, c.language).error);
        const std::string text = ReadAll(path);
        EXPECT_NE(text.find("<v name=\"Title\" value=\"" + std::string(c.titleBytes) + "\"/>\r\n"), std::string::npos);
        EXPECT_NE(text.find("<v name=\"OutputPath\" value=\"" + std::string(c.pathBytes) + "\"/>\r\n"),
                  std::string::npos);
        // The declaration is the same in every case and names UTF-8 even when the body is in the
        // code page.
        EXPECT_TRUE(text.starts_with(" <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
        const auto back = ReadAllValues(path, c.language);
        // Import gives back exactly two values, path first because "OutputPath" sorts before
        // "Title", each restored to its original UTF-8.
        ASSERT_EQ(back.size(), 2u);
        EXPECT_EQ(back[0].text, c.path);
        EXPECT_EQ(back[1].text, c.title);
    }
}

// Files written before exports could be UTF-8 must import as they always did.
TEST_F(ConfigFileTest, ImportTellsAnsiFilesFromUtf8Files) {
    struct Case {
        std::string_view bytes;
        UiLanguage language;
        std::string_view title;
    };
    // Each row holds raw file bytes, the interface language and the UTF-8 title expected. Bytes
    // that already form valid UTF-8 stay as they are under either language; other bytes are
    // converted from the code page of the language.
    const Case cases[] = {
        {"caf\xE9", UiLanguage::English, "caf\xC3\xA9"},                        // CP1252
        {"\xC7\xD1\xB1\xDB \xB0\xA1", UiLanguage::Korean, "\xED\x95\x9C\xEA\xB8\x80 \xEA\xB0\x80"},  // CP949 한글 가
        {"\xED\x95\x9C\xEA\xB8\x80", UiLanguage::Korean, "\xED\x95\x9C\xEA\xB8\x80"},  // UTF-8 under either UI
        {"\xED\x95\x9C\xEA\xB8\x80", UiLanguage::English, "\xED\x95\x9C\xEA\xB8\x80"},
        {"caf\xC3\xA9", UiLanguage::Korean, "caf\xC3\xA9"},
        {"plain", UiLanguage::Korean, "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.bytes)));
        const std::string path = PathOf("old.reg");
        // A preset key line and one value line are enough for ReadKeyFile, without a declaration
        // or a root.
        WriteAll(path, "<k name=\"preset1\">\r\n<v name=\"Title\" value=\"" + std::string(c.bytes) + "\"/>\r\n");
        const auto values = ReadAllValues(path, c.language);
        ASSERT_EQ(values.size(), 1u);
        EXPECT_EQ(values[0].text, c.title);
    }
    // A UTF-8 file cut inside its last character is still read as UTF-8.
    const std::string path = PathOf("cut.reg");
    // The file ends in the middle of a character and without the closing quote. It is still read
    // as UTF-8, so the first value decodes unchanged and the cut value is reported as a second
    // value.
    WriteAll(path, "<k name=\"preset1\">\r\n<v name=\"Title\" value=\"\xEA\xB0\x80\"/>\r\n<v name=\"X\" value=\"\xEA\xB0");
    const auto values = ReadAllValues(path, UiLanguage::English);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].text, "\xEA\xB0\x80");
}

TEST(ExportedValueText, FollowsTheValueType) {
    struct Case {
        RegistryValue value;
        std::string_view text;
        std::string_view typeName;
    };
    // Text types are cut at the first UTF-16 NUL and drop a trailing odd byte. Binary and resource
    // lists become lowercase hex pairs. A DWORD prints as hex and as signed decimal: the
    // little-endian bytes 78 56 34 12 give 0x12345678 (305419896), and ff ff ff ff gives -1. The
    // big-endian type reads the same number in byte order, and a QWORD prints as hex only.
    const Case cases[] = {
        {Sz("a", "ab"), "ab", ""},
        {{"a", platform::kRegSz, {'a', 0, 0, 0, 'c', 0}}, "a", ""},           // cut at the NUL
        {{"a", platform::kRegSz, {'a', 0, 'b'}}, "a", ""},                    // odd byte left out
        {{"a", kRegExpandSz, {'%', 0, 'X', 0}}, "%X", "REG_EXPAND_SZ"},
        {{"a", kRegNone, {'n', 0}}, "n", ""},
        {{"a", kRegLink, {'l', 0}}, "l", "REG_SZ"},
        {Bin("a", {0x00, 0x1a, 0xff}), "00 1a ff", "REG_BINARY"},
        {Bin("a", {}), "", "REG_BINARY"},
        {{"a", platform::kRegDword, {0x78, 0x56, 0x34, 0x12}}, "0x12345678 (305419896)", "REG_DWORD"},
        {{"a", platform::kRegDword, {0xff, 0xff, 0xff, 0xff}}, "0xffffffff (-1)", "REG_DWORD"},
        {{"a", kRegDwordBigEndian, {0x12, 0x34, 0x56, 0x78}}, "0x12345678 (305419896)", "REG_DWORD"},
        {{"a", kRegQword, {1, 0, 0, 0, 0, 0, 0, 0x80}}, "0x8000000000000001", "REG_QWORD"},
        {{"a", kRegMultiSz, {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}}, "a\r\nbc", "REG_MULTI_SZ"},
        {{"a", kRegResourceList, {0xab}}, "ab", "REG_RESOURCE_LIST"},
        {{"a", kRegResourceRequirementsList, {1, 2}}, "01 02", "REG_RESOURCE_REQUIREMENTS_LIST"},
    };
    for (const Case& c : cases) {
        // The type number is printed with a failure, because several rows share the same text.
        EXPECT_EQ(ExportedValueText(c.value), c.text) << c.value.type;
        EXPECT_EQ(ExportedTypeName(c.value.type), c.typeName) << c.value.type;
    }
}

TEST(XmlElement, SettingAnAttributeAgainReplacesItInPlace) {
    XmlElement element("v");
    // SetAttribute returns the element so calls can be chained. Setting "name" again changes its
    // value but keeps it in first place.
    element.SetAttribute("name", "a").SetAttribute("value", "1").SetAttribute("name", "b");
    const std::vector<std::pair<std::string, std::string>> expected = {{"name", "b"}, {"value", "1"}};
    EXPECT_EQ(element.Attributes(), expected);
}

TEST_F(ConfigFileTest, WriterThatCannotCreateItsFileWritesNothing) {
    XmlWriter writer(UiLanguage::English);
    writer.SetTargetPath(PathOf("no/such/folder/x.reg"));
    // Both calls report 0 when the file cannot be created, and Close then returns the error that
    // creating it gave.
    EXPECT_EQ(writer.StartElement(XmlElement("registry")), 0u);
    EXPECT_EQ(writer.WriteText("abc"), 0u);
    EXPECT_EQ(writer.Close(), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(fs::exists(PathOf("no")));
}

TEST_F(ConfigFileTest, WriterKeepsItsFileUntilClosedThenStartsAfresh) {
    XmlWriter writer(UiLanguage::English);
    writer.SetTargetPath(PathOf("first.xml"));
    writer.StartElement(XmlElement("a").SetAttribute("x", "1"));
    // The target path is ignored while a file is open. It takes effect only for the next file,
    // after Close.
    writer.SetTargetPath(PathOf("ignored.xml"));  // the file is open already
    writer.EmptyElement(XmlElement("b"));
    writer.EndElement("a");
    // Ending "a" brings the depth back to 0.
    EXPECT_EQ(writer.Depth(), 0);
    writer.Close();
    writer.SetTargetPath(PathOf("second.xml"));
    writer.EmptyElement(XmlElement("c"));
    // After Close, the next element starts a new file with a declaration of its own.
    writer.Close();
    EXPECT_EQ(ReadAll(PathOf("first.xml")),
              " <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n <a x=\"1\">\r\n  <b/>\r\n </a>\r\n");
    EXPECT_FALSE(fs::exists(PathOf("ignored.xml")));
    EXPECT_EQ(ReadAll(PathOf("second.xml")), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n <c/>\r\n");
}

TEST_F(ConfigFileTest, StopBeforeAKeyLeavesOpenKeysButEndsTheRoot) {
    ExportedKey store{"kelvaMIRON", {}, {}};
    // Sixty keys with one value each, enough for the stop callback to be asked more than once.
    for (int i = 0; i < 60; ++i) store.subKeys.push_back({"k" + std::to_string(i), {Sz("V", "x")}, {}});
    int asked = 0;
    const std::string path = PathOf("stopped.reg");
    // Asked at keys 0 and 50: the second answer stops before key 49's values are written.
    EXPECT_TRUE(WriteKeyFile(path, store, kExportedKeyPath, UiLanguage::English, [&] { return ++asked == 2; }).stopped);
    // The callback is not asked again once it has stopped the export.
    EXPECT_EQ(asked, 2);
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find("<k name=\"k49\">\r\n"), std::string::npos);
    EXPECT_EQ(text.find("<k name=\"k50\""), std::string::npos);
    // The root end is written at the depth where the export stopped.
    EXPECT_TRUE(text.ends_with("      <k name=\"k48\">\r\n       <v name=\"V\" value=\"x\"/>\r\n      </k>\r\n"
                               "      <k name=\"k49\">\r\n      </registry>\r\n"));
}

TEST_F(ConfigFileTest, ExportPathGetsTheRegExtensionUnlessItHasIt) {
    WriteAll(PathOf("exists.reg"), "x");
    struct Case {
        std::string chosen;
        std::string written;
        bool ask;
    };
    // ".reg" is added unless the name already ends in ".reg" in any case, and ".rego" does not
    // count. The overwrite question is asked only when adding ".reg" gives the name of an existing
    // file, because the dialog already asked about the name chosen there. ".reg" alone and an
    // empty name both get ".reg" added.
    const Case cases[] = {
        {PathOf("settings"), PathOf("settings.reg"), false},
        {PathOf("exists"), PathOf("exists.reg"), true},
        {PathOf("exists.reg"), PathOf("exists.reg"), false},  // the dialog already asked
        {PathOf("a.REG"), PathOf("a.REG"), false},
        {PathOf("x.rego"), PathOf("x.rego.reg"), false},
        {"a.reg", "a.reg", false},
        {".reg", ".reg.reg", false},
        {"", ".reg", false},
    };
    for (const Case& c : cases) {
        const ExportTarget target = ChooseExportTarget(c.chosen);
        EXPECT_EQ(target.path, c.written) << c.chosen;
        EXPECT_EQ(target.askOverwrite, c.ask) << c.chosen;
    }
}

TEST(DecodeHexPairs, TakesTwoDigitsEveryThirdCharacter) {
    struct Case {
        std::string_view text;
        std::vector<std::uint8_t> bytes;
    };
    // A byte starts at every third character. "0a0b0c" is read at positions 0 and 3, giving 0a and
    // b0. A lone digit becomes the high half, so "1" gives 0x10. A pair that is not lowercase hex,
    // such as "zz" or "AB", gives 0 but still takes its place, and a trailing space starts no
    // byte.
    const Case cases[] = {{"31 0a ff", {0x31, 0x0a, 0xff}}, {"", {}},         {"1", {0x10}},
                          {"zz 41", {0x00, 0x41}},          {"AB", {0x00}},   {"0a0b0c", {0x0a, 0xb0}},
                          {"ff ", {0xff}},                  {"ff 1", {0xff, 0x10}}};
    for (const Case& c : cases) EXPECT_EQ(DecodeHexPairs(c.text), c.bytes) << c.text;
}

TEST(IsStoreKeyName, AcceptsOnlySlotZeroAndThePresetsInAnyCase) {
    const struct {
        std::string_view name;
        std::string_view stored;
    } accepted[] = {{"1.0", "1.0"},           {"preset1", "preset1"},   {"preset9", "preset9"},
                    {"preset10", "preset10"}, {"preset30", "preset30"}, {"PRESET1", "preset1"},
                    {"Preset5", "preset5"},   {"pReSeT30", "preset30"}};
    // Accepted names are "1.0" and preset1 to preset30 in any case, each changed to the lowercase
    // stored form.
    for (const auto& c : accepted) {
        EXPECT_TRUE(IsStoreKeyName(c.name)) << c.name;
        EXPECT_EQ(StoreKeyName(c.name), std::string(c.stored)) << c.name;
    }
    // Rejected names include a leading zero, preset0, preset31, suffixes, path separators and
    // names from the export's key path.
    for (const std::string_view name : {"", "preset", "preset0", "preset31", "preset01", "preset1x", "PRESET31",
                                        "1.0\\x", "..\\Evil", "HKEY_CURRENT_USER", "kelvaMIRON", "preset-1"})
        EXPECT_FALSE(IsStoreKeyName(name)) << name;
}

TEST_F(ConfigFileTest, ImportTakesThreeHexPairsAsThreeBytesAndSkipsMachineLocalValues) {
    std::string file = " <registry>\r\n  <k name=\"1.0\">\r\n";
    // These machine-local names appear in several cases. Every one of them is skipped, so only the
    // four values after them are taken.
    for (const std::string_view name :
         {"LastOpenedFolder", "LastClipFolder", "LastPage", "WNDPOS", "LastPreset", "DateVer", "BannerVer",
          "TextBannerTitle", "TextBannerLinkTitle", "TextBannerLinkURL", "MainBannerURL", "subbannerurl",
          "PixelLimit", "convertjobs"})
        file += "   <v name=\"" + std::string(name) + "\" value=\"imported\"/>\r\n";
    file += "   <v name=\"FrameInfo\" value=\"31 0a ff\" type=\"REG_BINARY\"/>\r\n"
            "\t<v name=\"Install_Dir\" value=\"C:\\kelva\"/>\r\n"
            "   <v name=\"Title\" value=\"&lt;&amp;lt;\"/>\r\n"
            "   <v name=\"Raw\" value=\"&amp;quot;\" type=\"REG_BINARY\"/>\r\n"
            "   </k>\r\n"
            "   garbage <v name=\"Ignored\" value=\"1\"/>\r\n";
    const std::string path = PathOf("in.reg");
    WriteAll(path, file);
    const auto values = ReadAllValues(path, UiLanguage::English);
    // The value on the last line, after the key is closed and behind leading text, is not among
    // the four taken.
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[0].valueName, "FrameInfo");
    EXPECT_TRUE(values[0].binary);
    EXPECT_EQ(values[0].bytes, (std::vector<std::uint8_t>{0x31, 0x0a, 0xff}));
    EXPECT_EQ(values[1].valueName, "Install_Dir");
    EXPECT_EQ(values[1].text, "C:\\kelva");
    // Text is unescaped once: "&lt;&amp;lt;" gives "<&lt;".
    EXPECT_EQ(values[2].text, "<&lt;");
    // The ten characters "&amp;quot;" are decoded as hex pairs at positions 0, 3, 6 and 9, which
    // gives 4 bytes. Unescaping to "&quot;" first would give only 2.
    EXPECT_EQ(values[3].bytes.size(), 4u);  // typed text is not unescaped
    for (const auto& value : values) EXPECT_EQ(value.keyName, "1.0");
}

// Every key and value of the registry below the root, as "key|name|type|hex".
std::vector<std::string> Dump(platform::Registry& registry, const std::string& key = "") {
    std::vector<std::string> lines;
    for (const auto& value : registry.Values(key)) {
        std::ostringstream line;
        line << key << '|' << value.name << '|' << value.type << '|' << ExportedValueText(Bin("", value.data));
        lines.push_back(line.str());
    }
    for (const auto& sub : registry.SubKeys(key)) {
        const std::string path = key.empty() ? sub : key + "\\" + sub;
        lines.push_back(path);
        for (auto& line : Dump(registry, path)) lines.push_back(std::move(line));
    }
    return lines;
}

void FillStore(platform::Registry& registry) {
    const std::string slot0 = std::string(kStoreParentKey) + "\\1.0";
    const std::string preset = std::string(kStoreParentKey) + "\\preset4";
    ASSERT_TRUE(registry.CreateKey(slot0));
    ASSERT_TRUE(registry.CreateKey(preset));
    registry.SetString(slot0, "OutputPath", "/home/u/out & \"fotos\"");
    registry.SetString(slot0, "LastOpenedFolder", "/home/u/here");
    // The number text is padded with NULs to 16 bytes.
    const auto frameInfo = Bytes(std::string_view("1 0 0 640 2\0\0\0\0\0", 16));
    registry.SetValue(slot0, "FrameInfo", platform::kRegBinary, frameInfo);
    registry.SetString(preset, "Title", "Say \"cheese\" <now> & then");
    // 688 bytes give one long hex line in the export.
    registry.SetValue(preset, "PrintInfo1", platform::kRegBinary, std::vector<std::uint8_t>(688, 0x5a));
}

TEST_F(ConfigFileTest, ExportReadsTheRegistryAfterSavingTheCurrentState) {
    auto registry = OpenRegistry();
    FillStore(*registry);
    registry->CreateKey("Software\\tarsel\\Other");
    registry->SetString("Software\\tarsel\\Other", "NotMine", "x");
    const std::string path = PathOf("exact.reg");
    WriteAll(path, "stale");
    // The callback runs after the old file is removed and before the registry is read, so the
    // value it writes appears in the file. The key "Other" lies outside the store and is left out
    // of the file.
    const ConfigResult result = ExportConfiguration(*registry, path, UiLanguage::English, [&] {
        EXPECT_FALSE(fs::exists(path));  // the old file goes first
        return registry->SetString(std::string(kStoreParentKey) + "\\1.0", "FileNamePrefix", "saved_");
    });
    EXPECT_TRUE(result.ok) << result.message;
    std::string expected =
        " <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n <registry>\r\n  <k name=\"HKEY_CURRENT_USER\">\r\n"
        "   <k name=\"Software\">\r\n    <k name=\"tarsel\">\r\n     <k name=\"kelvaMIRON\">\r\n"
        "      <k name=\"1.0\">\r\n"
        "       <v name=\"FileNamePrefix\" value=\"saved_\"/>\r\n"
        "       <v name=\"FrameInfo\" value=\"31 20 30 20 30 20 36 34 30 20 32 00 00 00 00 00\" type=\"REG_BINARY\"/>\r\n"
        "       <v name=\"LastOpenedFolder\" value=\"/home/u/here\"/>\r\n"
        "       <v name=\"OutputPath\" value=\"/home/u/out &amp; &quot;fotos&quot;\"/>\r\n"
        "      </k>\r\n"
        "      <k name=\"preset4\">\r\n"
        "       <v name=\"PrintInfo1\" value=\"";
    // The 688 pairs are joined by single spaces.
    for (int i = 0; i < 688; ++i) expected += i == 0 ? "5a" : " 5a";
    expected +=
        "\" type=\"REG_BINARY\"/>\r\n"
        "       <v name=\"Title\" value=\"Say &quot;cheese&quot; &lt;now> &amp; then\"/>\r\n"
        "      </k>\r\n     </k>\r\n    </k>\r\n   </k>\r\n  </k>\r\n </registry>\r\n";
    EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(ConfigFileTest, ExportThenImportOnAnotherComputerRestoresTheStore) {
    auto source = OpenRegistry();
    FillStore(*source);
    const std::string path = PathOf("settings.reg");
    // The exporting computer's own budget and job count travel in the file but are not taken.
    ASSERT_TRUE(StorePixelLimit(*source, kMaxPixelLimitMegapixels));
    ASSERT_TRUE(SaveConvertJobs(*source, kMaxConvertJobs));
    int saved = 0;
    // The save callback runs exactly once, and its int result counts as success.
    const ConfigResult exported = ExportConfiguration(*source, path, UiLanguage::Korean, [&] { return ++saved; });
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(exported.ok);
    EXPECT_EQ(exported.message, kExportFinished.korean);

    platform::Registry::OpenResult other = platform::Registry::Open(folder_ / "other.sqlite3");
    platform::Registry& target = *other.registry;
    const std::string slot0 = std::string(kStoreParentKey) + "\\1.0";
    target.CreateKey(slot0);
    target.SetString(slot0, "LastOpenedFolder", "/elsewhere");
    target.SetString(slot0, "KeptOnlyHere", "k");
    ASSERT_TRUE(StorePixelLimit(target, 200));
    ASSERT_TRUE(SaveConvertJobs(target, 2));
    EXPECT_NE(ReadAll(path).find("\"PixelLimit\""), std::string::npos);
    int reloaded = 0;
    // The reload callback runs once after the import.
    const ConfigResult imported = ImportConfiguration(target, path, UiLanguage::English, [&] { ++reloaded; });
    EXPECT_EQ(reloaded, 1);
    EXPECT_TRUE(imported.ok);
    EXPECT_EQ(imported.message, "");  // every line taken: nothing to say
    EXPECT_EQ(imported.refusedLineCount, 0);

    const std::string preset = std::string(kStoreParentKey) + "\\preset4";
    EXPECT_EQ(target.QueryString(preset, "Title"), "Say \"cheese\" <now> & then");
    EXPECT_EQ(target.QueryString(slot0, "OutputPath"), "/home/u/out & \"fotos\"");
    EXPECT_EQ(target.QueryValue(slot0, "FrameInfo"), source->QueryValue(slot0, "FrameInfo"));
    EXPECT_EQ(target.QueryValue(preset, "PrintInfo1"), source->QueryValue(preset, "PrintInfo1"));
    // LastOpenedFolder is machine-local, so the target keeps "/elsewhere". KeptOnlyHere is not in
    // the file and is left in place.
    EXPECT_EQ(target.QueryString(slot0, "LastOpenedFolder"), "/elsewhere");
    EXPECT_EQ(target.QueryString(slot0, "KeptOnlyHere"), "k");
    EXPECT_EQ(ReadStoredPixelLimit(target), 200);
    EXPECT_EQ(LoadConvertJobs(target), 2);
    // Only the store's own keys were created in the target.
    EXPECT_EQ(target.SubKeys(kStoreParentKey), (std::vector<std::string>{"1.0", "preset4"}));
}

// A failure the result reports: it names the file and ends with the reason in each language.
struct FailureCase {
    std::string path;
    std::string_view english;
    std::string_view korean;
};

// Runs each case in both languages. The message must contain the path in quotes and end with the
// reason in that language.
void ExpectFailures(const std::vector<FailureCase>& cases,
                    const std::function<ConfigResult(const std::string& path, UiLanguage)>& run) {
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.path);
        for (const UiLanguage language : {UiLanguage::English, UiLanguage::Korean}) {
            const ConfigResult result = run(c.path, language);
            EXPECT_FALSE(result.ok);
            EXPECT_NE(result.message.find("\"" + c.path + "\""), std::string::npos) << result.message;
            EXPECT_TRUE(result.message.ends_with(language == UiLanguage::English ? c.english : c.korean))
                << result.message;
        }
    }
}

TEST_F(ConfigFileTest, UnreadableImportFileFailsWithItsReasonAndStillReloads) {
    auto registry = OpenRegistry();
    // mkfifo makes a named pipe, which import must refuse as not a plain file.
    ASSERT_EQ(mkfifo(PathOf("pipe.reg").c_str(), 0600), 0);
    WriteAll(PathOf("empty.reg"), "");
    // The only value in this file is machine-local, so the file counts as holding no settings.
    WriteAll(PathOf("local.reg"), "<k name=\"1.0\">\r\n<v name=\"wndPos\" value=\"1\"/>\r\n");
    int reloaded = 0;
    ExpectFailures({
        {PathOf("missing.reg"), "could not be read: the file does not exist.", "읽을 수 없습니다: 파일이 없습니다."},
        {folder_.string(), "could not be read: it is a folder.", "읽을 수 없습니다: 폴더입니다."},
        {"/dev/zero", "could not be read: it is not a plain file.", "읽을 수 없습니다: 일반 파일이 아닙니다."},
        {PathOf("pipe.reg"), "could not be read: it is not a plain file.", "읽을 수 없습니다: 일반 파일이 아닙니다."},
        {PathOf("empty.reg"), "holds no kelvaMIRON settings.", "kelvaMIRON 설정이 없습니다."},
        {PathOf("local.reg"), "holds no kelvaMIRON settings.", "kelvaMIRON 설정이 없습니다."},
    }, [&](const std::string& path, UiLanguage language) {
        return ImportConfiguration(*registry, path, language, [&] { ++reloaded; });
    });
    // Six cases in two languages give 12 reloads: reload runs even when the import fails.
    EXPECT_EQ(reloaded, 12);
    EXPECT_TRUE(Dump(*registry).empty());
}

TEST_F(ConfigFileTest, ImportIntoAStoreThatRefusesItKeepsNothingAndSaysWhy) {
    const std::string path = PathOf("in.reg");
    WriteAll(path, "<k name=\"preset2\">\r\n<v name=\"Title\" value=\"T\"/>\r\n<v name=\"X\" value=\"1\"/>\r\n");
    auto holder = OpenRegistry();
    // A transaction on another connection to the same database file holds it while the import
    // tries to write.
    platform::Transaction saving(*holder);  // another program in the middle of a save
    ASSERT_TRUE(saving.IsActive());
    // Opens a second connection to the same registry file and passes 50 as a second argument to
    // Open.
    auto registry = std::move(platform::Registry::Open(folder_ / "registry.sqlite3", 50).registry);
    const ConfigResult result = ImportConfiguration(*registry, path, UiLanguage::English, nullptr);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "The settings could not be saved in \"" + (folder_ / "registry.sqlite3").string() +
                                  "\": another program kept it locked.");
    saving.Commit();
    // After the holder commits, preset2 still does not exist, so none of the import's writes were
    // kept.
    EXPECT_FALSE(registry->KeyExists(std::string(kStoreParentKey) + "\\preset2"));
}

TEST_F(ConfigFileTest, ExportFailuresAreReturnedWithTheirReason) {
    auto registry = OpenRegistry();
    FillStore(*registry);
    ASSERT_EQ(mkfifo(PathOf("pipe.reg").c_str(), 0600), 0);
    fs::create_directories(PathOf("folder.reg"));
    ExpectFailures({
        {PathOf("no/such/folder/x.reg"), "could not be created: the folder does not exist.", "만들 수 없습니다: 폴더가 없습니다."},
        {PathOf("folder.reg"), "could not be created: it is a folder.", "만들 수 없습니다: 폴더입니다."},
        {PathOf("pipe.reg"), "could not be created: it is not a plain file.", "만들 수 없습니다: 일반 파일이 아닙니다."},
    }, [&](const std::string& path, UiLanguage language) {
        return ExportConfiguration(*registry, path, language, [] { return true; });
    });
    // The folder and the pipe that already had the target names are left as they were, and no
    // missing folder is created.
    EXPECT_TRUE(fs::is_directory(PathOf("folder.reg")));  // what was there is left alone
    EXPECT_TRUE(fs::is_fifo(PathOf("pipe.reg")));
    EXPECT_FALSE(fs::exists(PathOf("no")));

    // The current state cannot be saved: no file that would look current.
    const ConfigResult unsaved = ExportConfiguration(*registry, PathOf("x.reg"), UiLanguage::English, [] { return false; });
    EXPECT_FALSE(unsaved.ok);
    EXPECT_TRUE(unsaved.message.starts_with("The settings could not be saved in ")) << unsaved.message;
    EXPECT_FALSE(fs::exists(PathOf("x.reg")));
}

TEST_F(ConfigFileTest, ExportCutShortByAFullDiskLeavesNoFile) {
    auto registry = OpenRegistry();
    FillStore(*registry);
    const std::string path = PathOf("full.reg");
    // Runs in a child process so that the file-size limit and the ignored signal stay out of the
    // test process. The child returns empty text on success or a description of what went wrong.
    const auto failure = km::test::RunInChildProcess([&]() -> std::string {
        std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail instead of killing
        // The limit of 300 bytes is well below the size of this export, which holds a 688-pair
        // line, so a write fails partway through.
        const rlimit limit{300, 300};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no file size limit";
        const ConfigResult result = ExportConfiguration(*registry, path, UiLanguage::English, nullptr);
        if (result.ok || !result.message.starts_with("The configuration file \"" + path + "\" could not be written completely: "))
            return result.message;
        return fs::exists(path) ? "a cut-off file was left" : "";
    });
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "");
}

TEST_F(ConfigFileTest, KeyNamesOfAnyCaseLandInTheStoresOwnKeys) {
    const std::string path = PathOf("case.reg");
    WriteAll(path, "  <k name=\"Preset5\">\r\n   <v name=\"Title\" value=\"five\"/>\r\n  </k>\r\n"
                   "  <k name=\"PRESET12\">\r\n   <v name=\"OutputInfo3\" value=\"31\" type=\"REG_BINARY\"/>\r\n");
    auto registry = OpenRegistry();
    const ConfigResult result = ImportConfiguration(*registry, path, UiLanguage::English, nullptr);
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(ReadPresetTitle(*registry, 5), "five");
    EXPECT_EQ(registry->QueryValue(*SlotKey(12), "OutputInfo3")->data, Bytes("1"));
    // Both keys are stored under lowercase names, listed in string order.
    EXPECT_EQ(registry->SubKeys(kStoreParentKey), (std::vector<std::string>{"preset12", "preset5"}));
}

TEST_F(ConfigFileTest, RefusedLinesAreCountedAndNamed) {
    std::string file =
        " <?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"                    // 1
        " <registry>\r\n"                                                     // 2
        "  <k name=\"HKEY_CURRENT_USER\">\r\n"                                // 3
        "  <v name=\"Stray\" value=\"1\"/>\r\n"                               // 4: outside the store
        "   <k name=\"1.0\">\r\n"                                             // 5
        "    <v name=\"FileNamePrefix\" value=\"p_\"/>\r\n"                   // 6
        "    <v name=\"LastPage\" value=\"3\"/>\r\n"                          // 7: kept on purpose
        "\r\n"                                                                // 8: blank
        "    FileNamePostfix = _s\r\n"                                        // 9: no form
        "    <x name=\"A\"/>\r\n"                                               // 10: no form
        "   </k>\r\n"                                                         // 11
        "   <k name=\"preset31\">\r\n"                                        // 12
        "    <v name=\"Title\" value=\"no slot\"/>\r\n";                         // 13: outside the store
    file += "   <k name=\"preset2\">\r\n    <v name=\"Long\" value=\"" + std::string(7000, 'a') + "\"/>\r\n";  // 14, 15: rest
    for (int i = 0; i < 12; ++i) file += "junk\r\n";  // 16 ... 27
    const std::string path = PathOf("refused.reg");
    WriteAll(path, file);
    auto registry = OpenRegistry();
    const ConfigResult result = ImportConfiguration(*registry, path, UiLanguage::English, nullptr);
    EXPECT_TRUE(result.ok);
    // 4 + 1 + 12 gives 17 refused lines in all. Only the first ten are listed, and the message
    // ends with "...".
    EXPECT_EQ(result.refusedLineCount, 4 + 1 + 12);
    EXPECT_EQ(result.refusedLines, (std::vector<int>{4, 9, 10, 13, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(result.message,
              "Some lines of the configuration file were not imported (17 in all): line 4, 9, 10, 13, 15, 16, 17, 18, "
              "19, 20, ....");
    // Refused lines do not stop the valid ones from being saved, and the result is still ok.
    EXPECT_EQ(registry->QueryString(*SlotKey(0), "FileNamePrefix"), "p_");
    // A second import of the same file gives the message in Korean, with the same count and line
    // numbers.
    EXPECT_EQ(ImportConfiguration(*registry, path, UiLanguage::Korean, nullptr).message,
              "설정 파일의 일부 줄을 가져오지 않았습니다 (모두 17줄): 4, 9, 10, 13, 15, 16, 17, 18, 19, 20, ...번째 줄.");
}

TEST_F(ConfigFileTest, FifoAsImportFileOrExportTargetIsNeverOpened) {
    // WatchedFifo records whether its pipe was ever opened for reading. Opening a FIFO for reading
    // blocks until a writer appears, so every call below must check the file type without opening
    // it.
    const km::test::WatchedFifo fifo(folder_ / "settings.reg");
    ASSERT_TRUE(fifo.Made());
    auto registry = OpenRegistry();
    int reloaded = 0;
    EXPECT_FALSE(ImportConfiguration(*registry, fifo.Path().string(), UiLanguage::English, [&] { ++reloaded; }).ok);
    EXPECT_EQ(reloaded, 1);
    EXPECT_TRUE(Dump(*registry).empty());
    EXPECT_TRUE(ReadAllValues(fifo.Path().string(), UiLanguage::English).empty());
    // A FIFO with the chosen name does not count as an existing file to ask about.
    EXPECT_FALSE(ChooseExportTarget(PathOf("settings")).askOverwrite);  // no file of that name
    EXPECT_FALSE(fifo.WasOpenedForReading());
}

// Hostile files: whatever they hold, nothing lands outside "1.0" and the preset keys.
TEST_F(ConfigFileTest, HostileFilesNeverWriteOutsideTheStoreKeys) {
    std::string hugeLine = "  <k name=\"1.0\">\r\n   <v name=\"Big\" value=\"";
    // 350000 "ff " pairs put more than a megabyte on one line.
    for (int i = 0; i < 350000; ++i) hugeLine += "ff ";
    hugeLine += "\" type=\"REG_BINARY\"/>\r\n";
    std::string garbage;
    // The fixed seed 7 gives the same random bytes on every run.
    std::mt19937 random(7);
    for (int i = 0; i < 200000; ++i) garbage += static_cast<char>(random() % 256);
    const std::string outside =
        " <k name=\"HKEY_CURRENT_USER\">\r\n <v name=\"A\" value=\"1\"/>\r\n"
        " <k name=\"Software\">\r\n <v name=\"B\" value=\"1\"/>\r\n"
        " <k name=\"..\\..\\Evil\">\r\n <v name=\"C\" value=\"1\"/>\r\n"
        " <k name=\"1.0\\Deeper\">\r\n <v name=\"D\" value=\"1\"/>\r\n"
        " <k name=\"preset31\">\r\n <v name=\"E\" value=\"1\"/>\r\n"
        " <k>\r\n <v name=\"F\" value=\"1\"/>\r\n"
        " <k name=\"\">\r\n <v name=\"G\" value=\"1\"/>\r\n"
        " <k name=\"preset2\">\r\n <v name=\"Huge\" value=\"ff\" type=\"REG_BINARY\" size=\"4294967295\"/>\r\n"
        " <v name=\"H\0idden\" value=\"1\"/>\r\n"s;
    const std::string files[] = {hugeLine, garbage, outside,
                                 "<k name=\"1.0\">" + garbage};
    for (const std::string& content : files) {
        auto registry = OpenRegistry();
        // Deleting Software first means Dump shows only what the import created.
        registry->DeleteKey("Software");
        const std::string path = PathOf("hostile.reg");
        WriteAll(path, content);
        ImportConfiguration(*registry, path, UiLanguage::Korean, nullptr);
        for (const std::string& line : Dump(*registry)) {
            // A line may only be a parent of the store, the store parent key itself, or a path
            // whose first part below it is a store key name. For a path line with no '|', find
            // returns npos and substr takes the rest of the line.
            const bool inside = line == "Software" || line == "Software\\tarsel" || line == kStoreParentKey ||
                                (line.starts_with(std::string(kStoreParentKey) + "\\") &&
                                 IsStoreKeyName(line.substr(kStoreParentKey.size() + 1, line.find('|') -
                                                                                          kStoreParentKey.size() - 1)));
            EXPECT_TRUE(inside) << line;
        }
        for (const auto& value : registry->Values(std::string(kStoreParentKey) + "\\1.0"))
            EXPECT_LE(value.data.size(), 6096u) << value.name;
    }
}

TEST_F(ConfigFileTest, HugeLineIsReadInPiecesOf6095Bytes) {
    // The value text is cut where the first piece ends, so no closing quote: the value is empty.
    const std::string head = "<v name=\"1\" value=\"";
    // The head and the 'a' characters fill exactly 6095 bytes, so the second element begins the
    // next piece and is read as a value of its own.
    std::string line = head + std::string(6095 - head.size(), 'a') + "<v name=\"2\" value=\"tail\"/>\r\n";
    const std::string path = PathOf("long.reg");
    WriteAll(path, "<k name=\"preset7\">\r\n" + line);
    const auto values = ReadAllValues(path, UiLanguage::English);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].valueName, "1");
    EXPECT_EQ(values[0].text, "");
    EXPECT_EQ(values[1].valueName, "2");
    EXPECT_EQ(values[1].text, "tail");
}

TEST_F(ConfigFileTest, FileCutAtEveryLengthGivesAPrefixOfTheValues) {
    const std::string path = PathOf("full.reg");
    // Exports the sample store, whose values then serve as the reference for every cut.
    WriteKeyFile(path, SampleStore(), kExportedKeyPath, UiLanguage::English);
    const std::string full = ReadAll(path);
    const auto all = ReadAllValues(path, UiLanguage::English);
    // Nine values are exported but eight come back, because import skips wndPos.
    ASSERT_EQ(all.size(), 8u);  // wndPos stays behind
    const std::string cutPath = PathOf("cut.reg");
    // Cuts the file at every length from empty to complete, and each cut must give at most the
    // full set of values.
    for (std::size_t length = 0; length <= full.size(); ++length) {
        fs::remove(cutPath);  // rewriting by truncation would make the file system flush each time
        WriteAll(cutPath, std::string_view(full).substr(0, length));
        const auto values = ReadAllValues(cutPath, UiLanguage::English);
        ASSERT_LE(values.size(), all.size()) << length;
        // Only the line that was cut may differ from the whole file's value.
        for (std::size_t i = 0; i + 1 < values.size(); ++i) {
            EXPECT_EQ(values[i].valueName, all[i].valueName) << length;
            EXPECT_EQ(values[i].text, all[i].text) << length;
            EXPECT_EQ(values[i].bytes, all[i].bytes) << length;
        }
        // Even a key name cut short must never reach a value unless it is a store key name.
        for (const auto& value : values) EXPECT_TRUE(IsStoreKeyName(value.keyName)) << length;
    }
}

}  // namespace
}  // namespace km::settings

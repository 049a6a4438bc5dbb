/*
 * Provides the host and the option-record helpers that page tests share. FakePageHost saves and
 * reloads through the real settings functions on the given store, but only counts read and fill
 * steps, so a test can see that a save ran the read step first and a reload the fill step after.
 * Differences walks the engine's option table one instance at a time, comparing value texts.
 * WithFieldsChanged walks the same table to give named fields another allowed value, and
 * ExpectFillThenRead uses both for a round trip in both directions.
 */
#include "ui/page_fixture.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/option_fields.h"

namespace km::ui::test {

// thumbnail_ is built from programFolder_, which is declared before it in the class and so is
// initialised first.
FakePageHost::FakePageHost(std::filesystem::path programFolder, platform::Registry& store)
    : programFolder_(std::move(programFolder)), thumbnail_(programFolder_ / "~thumb.jpg"), store_(store) {}

// The read step is counted before saving, the order a host needs so that the saved record holds
// what the pages show.
bool FakePageHost::SaveSettings() {
    RunReadStep();
    return settings::SaveAppSettings(store_, app, options);
}

// The fill step follows the load so the pages would show the reloaded record.
void FakePageHost::ReloadSettings(std::vector<engine::ReplacedValue>* replaced) {
    settings::LoadAppSettings(store_, app, options, programFolder_, platform::CurrentUiLanguage(), replaced);
    RunFillStep();
}

std::vector<std::string> Differences(const engine::ConversionOptions& a, const engine::ConversionOptions& b) {
    std::vector<std::string> names;
    for (const engine::OptionField& field : engine::OptionFields())
        for (int i = 0; i < engine::InstanceCount(field); ++i) {
            const engine::FieldRef ref{&field, i};
            // Comparing value texts treats numbers, colours and texts of every instance alike, and
            // names each differing instance.
            if (engine::ValueText(a, ref) != engine::ValueText(b, ref)) names.push_back(engine::FieldName(ref));
        }
    // Table fields that all agree while operator== still differs are reported as "other fields",
    // so a difference outside the table does not pass silently.
    if (names.empty() && !(a == b)) names.emplace_back("other fields");
    return names;
}

void ExpectFillThenRead(OptionPage& page, const engine::ConversionOptions& shown,
                        const engine::ConversionOptions& other) {
    ASSERT_FALSE(Differences(shown, other).empty()) << "the two records must differ";
    for (const auto* record : {&shown, &other}) {
        // Each record is read into a copy of the other one, so every value that comes out right
        // must have come from the page, not from the starting record.
        const engine::ConversionOptions& start = record == &shown ? other : shown;
        page.FillFrom(*record);
        engine::ConversionOptions read = start;
        page.ReadInto(read);
        EXPECT_EQ(Differences(read, *record), std::vector<std::string>{}) << (record == &shown ? "shown" : "other");
    }
}

QStringList Items(const QComboBox& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) items << list.itemText(i);
    return items;
}

void ClickBox(QAbstractButton* box) {
    ASSERT_NE(box, nullptr);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

engine::ConversionOptions Defaults(const std::filesystem::path& programFolder) {
    return engine::DefaultOptions(platform::UiLanguage::English, programFolder);
}

namespace {

// A value inside the field's rules that differs from current: a number two thirds up the
// range (so neither end, which a clamp or an off-by-one would give), else another end.
long long OtherNumber(const engine::OptionField& field, long long current) {
    // Coded fields return the last code that differs from the current value; a field whose only
    // code is the current one cannot change.
    if (!field.codes.empty()) {
        for (auto it = field.codes.rbegin(); it != field.codes.rend(); ++it)
            if (*it != current) return *it;
        throw std::logic_error("a field with one code cannot change");
    }
    // Two thirds up the range: 0..100 gives 66 and 1..100 gives 67, away from both ends, where a
    // clamp or an off-by-one would land.
    const long long inside = field.minimum + (field.maximum - field.minimum) * 2 / 3;
    if (inside != current && inside != field.minimum && inside != field.maximum) return inside;
    // Tiny ranges fall back to an end: for 0..1, inside is 0, the minimum, so a current 1 gives 0
    // and a current 0 gives 1.
    return current == field.maximum ? field.minimum : field.maximum;
}

std::string OtherText(const engine::OptionField& field, const std::string& current, int instance) {
    // "changed0" for instance 0, with an 'x' added if that is already the value, then cut to the
    // field's maximum length, so a maximum of 3 gives "cha".
    std::string text = "changed" + std::to_string(instance);
    if (text == current) text += "x";
    text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(field.maximum)));
    return text;
}

}  // namespace

engine::ConversionOptions WithFieldsChanged(engine::ConversionOptions options,
                                            const std::vector<std::string_view>& names) {
    for (const std::string_view name : names) {
        // The option table is searched by name, and an unknown name throws instead of changing
        // nothing.
        const auto fields = engine::OptionFields();
        const auto field = std::ranges::find(fields, name, &engine::OptionField::name);
        if (field == fields.end()) throw std::invalid_argument("no option field " + std::string(name));
        for (int i = 0; i < engine::InstanceCount(*field); ++i) {
            const engine::FieldRef ref{&*field, i};
            switch (engine::KindOf(*field)) {
            case engine::FieldKind::Number:
                engine::SetNumber(options, ref, OtherNumber(*field, engine::NumberOf(options, ref)));
                break;
            case engine::FieldKind::Color:
                // Multiplication binds before XOR, so the value is XORed with 0x102030 times
                // (instance + 1). That mask is never zero, so every instance gets a different
                // colour.
                engine::SetNumber(options, ref, 0x102030 * (i + 1) ^ engine::NumberOf(options, ref));
                break;
            case engine::FieldKind::Text:
            case engine::FieldKind::MarkText:
                engine::SetText(options, ref, OtherText(*field, engine::TextOf(options, ref), i));
                break;
            }
        }
    }
    return options;
}

}  // namespace km::ui::test

/*
 * Keeps a tree of keys holding typed, named values, in the manner of the Windows registry, in one
 * SQLite file. Keys are rows of reg_keys linked by parent id under a root that has no row; values
 * sit in reg_values per key; names match through an ASCII-lowercased folded column while the first
 * spelling is kept for listing. Open checks integrity and schema, moves a damaged file aside and
 * tries once more, and otherwise falls back to an in-memory store with a localized problem text.
 * Writes run inside Transaction objects, which nest through depth_ so only the outermost one
 * commits or rolls back; Fail records the last SQLite error for LastProblem.
 */
#include "platform/registry.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "platform/codepage.h"

namespace km::platform {

namespace {

// Long enough for another process to finish a settings save, short enough not to hang.
constexpr int kBusyTimeoutMs = 10000;
// No row has this id: top-level keys have parent 0, and inserts never give an id, so SQLite
// assigns positive ones.
constexpr std::int64_t kRootKey = 0;

// UNIQUE(parent, folded) keeps sibling names unique without regard to ASCII case; reg_values'
// primary key does the same within a key, and its implicit rowid keeps insertion order for Values.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    " id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, name TEXT NOT NULL,"
    " folded TEXT NOT NULL, UNIQUE(parent, folded));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    " key_id INTEGER NOT NULL, name TEXT NOT NULL, folded TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key_id, folded));";

// Pieces between backslashes, empty ones dropped: "Software\\\\App\\" gives ["Software", "App"],
// and "" gives no pieces, which names the root.
std::vector<std::string> SplitKeyPath(std::string_view keyPath) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= keyPath.size()) {
        std::size_t end = keyPath.find('\\', start);
        if (end == std::string_view::npos) end = keyPath.size();
        // Empty pieces ("a\\\\b", a leading or trailing backslash) name nothing.
        if (end > start) parts.emplace_back(keyPath.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// One prepared statement, finalized on scope exit; every outside text is bound, never spliced.
class Statement {
public:
    // When preparing fails, Ok stays false and every Bind and Step after it does nothing, Step
    // giving SQLITE_ERROR.
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK; }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool Ok() const { return ok_; }
    // Binds chain; the first failure sticks through the rest of the chain.
    Statement& Bind(int index, std::int64_t number) {
        ok_ = ok_ && sqlite3_bind_int64(stmt_, index, number) == SQLITE_OK;
        return *this;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as a FoldName result may be
    // bound.
    Statement& Bind(int index, std::string_view text) {
        ok_ = ok_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement& Bind(int index, std::span<const std::uint8_t> bytes) {
        // A zero-length blob must still be a blob, not NULL: bind a valid pointer.
        static const std::uint8_t kEmpty = 0;
        ok_ = ok_ && sqlite3_bind_blob(stmt_, index, bytes.empty() ? &kEmpty : bytes.data(),
                                       static_cast<int>(bytes.size()), SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    /// SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
    std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
    // A NULL column gives an empty string; the length comes from sqlite3_column_bytes, so embedded
    // NULs are kept.
    std::string Text(int column) {
        const auto* text = sqlite3_column_text(stmt_, column);
        return text ? std::string(reinterpret_cast<const char*>(text),
                                  static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                    : std::string();
    }
    // SQLite returns a null pointer for a zero-length blob, which gives an empty vector.
    std::vector<std::uint8_t> Blob(int column) {
        const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
        const int size = sqlite3_column_bytes(stmt_, column);
        return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool ok_ = false;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// With extended codes on (see TryOpen), the primary code is the low byte.
bool IsDamageCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool IsBusyCode(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Damaged leads Open to move the file aside and retry; Foreign leaves the file untouched.
enum class OpenOutcome { Ok, Damaged, Busy, Foreign, Failed };

OpenOutcome OutcomeOf(int code) {
    if (IsDamageCode(code)) return OpenOutcome::Damaged;
    return IsBusyCode(code) ? OpenOutcome::Busy : OpenOutcome::Failed;
}

enum class Schema { Empty, Ours, Foreign };

// The tables of the file and their columns, compared with the ones kSchema makes.
int InspectSchema(sqlite3* db, Schema& schema) {
    // Sorted by table name to match ORDER BY name below; columns in cid order, as kSchema creates
    // them.
    static const std::vector<std::pair<std::string, std::vector<std::string>>> kOurs = {
        {"reg_keys", {"id", "parent", "name", "folded"}},
        {"reg_values", {"key_id", "name", "folded", "type", "data"}}};
    std::vector<std::string> tables;
    {
        // SQLite's own tables (sqlite_…) are skipped; the underscore is escaped because LIKE's "_"
        // matches any character.
        Statement list(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                           "ESCAPE '\\' ORDER BY name");
        int rc = SQLITE_OK;
        while ((rc = list.Step()) == SQLITE_ROW) tables.push_back(list.Text(0));
        if (rc != SQLITE_DONE) return sqlite3_extended_errcode(db);
    }
    if (tables.empty()) {
        schema = Schema::Empty;
        return SQLITE_OK;
    }
    schema = Schema::Foreign;
    // Any extra or missing table makes the file Foreign; schema stays Foreign on every early
    // return below.
    if (tables.size() != kOurs.size()) return SQLITE_OK;
    for (std::size_t i = 0; i < kOurs.size(); ++i) {
        if (tables[i] != kOurs[i].first) return SQLITE_OK;
        Statement columns(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
        columns.Bind(1, kOurs[i].first);
        std::vector<std::string> names;
        int rc = SQLITE_OK;
        while ((rc = columns.Step()) == SQLITE_ROW) names.push_back(columns.Text(0));
        if (rc != SQLITE_DONE) return sqlite3_extended_errcode(db);
        if (names != kOurs[i].second) return SQLITE_OK;
    }
    schema = Schema::Ours;
    return SQLITE_OK;
}

// Opens and checks the file; on Ok *out holds the connection with the schema in place.
// Only a file without tables is written to (the schema is created in it).
OpenOutcome TryOpen(const std::string& name, int flags, int busyTimeoutMs, sqlite3** out) {
    sqlite3* db = nullptr;
    // A failed open may still hand back a handle, which must be closed.
    int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close(db);
        return OpenOutcome::Failed;
    }
    // Locks held by another process are waited on for up to busyTimeoutMs before a busy code is
    // returned.
    sqlite3_busy_timeout(db, busyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // A rollback journal with FULL sync: a save cut off at any point rolls back on next open.
    rc = sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr);
    std::string check;
    if (rc == SQLITE_OK) {
        Statement statement(db, "PRAGMA integrity_check");
        rc = statement.Step();
        if (rc == SQLITE_ROW) {
            check = statement.Text(0);
            rc = SQLITE_OK;
        }
    }
    if (rc == SQLITE_OK && check != "ok") rc = SQLITE_CORRUPT;
    Schema schema = Schema::Empty;
    if (rc == SQLITE_OK) rc = InspectSchema(db, schema);
    // The tables are made inside an IMMEDIATE transaction; a failed create or commit is rolled
    // back and reported through rc.
    if (rc == SQLITE_OK && schema == Schema::Empty) {
        rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
            if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            if (rc != SQLITE_OK) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    // A failed or foreign file is closed; only Ok hands the connection to the caller.
    if (rc != SQLITE_OK || schema == Schema::Foreign) {
        sqlite3_close(db);
        return rc != SQLITE_OK ? OutcomeOf(rc) : OpenOutcome::Foreign;
    }
    *out = db;
    return OpenOutcome::Ok;
}

// The format with each "%s" replaced by the next argument.
std::string Fill(std::string_view format, std::initializer_list<std::string> arguments) {
    std::string text;
    auto argument = arguments.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        // A "%s" with no argument left is copied as text, and extra arguments are ignored: Fill("a
        // %s b %s", {"x"}) gives "a x b %s".
        if (format.substr(i, 2) == "%s" && argument != arguments.end()) {
            text += *argument++;
            ++i;
        } else {
            text += format[i];
        }
    }
    return text;
}

constexpr UiText kTextStoreDamaged{
    "The settings file \"%s\" was damaged. It was moved to \"%s\" and the default settings are used.",
    "설정 파일 \"%s\" 이(가) 손상되어 \"%s\" (으)로 옮겼습니다. 기본 설정을 사용합니다."};
constexpr UiText kTextStoreUnopenable{
    "The settings file \"%s\" cannot be opened. Settings will not be kept after this run.",
    "설정 파일 \"%s\" 을(를) 열 수 없습니다. 이번에 바꾼 설정은 저장되지 않습니다."};
constexpr UiText kTextStoreBusy{
    "The settings file \"%s\" is locked by another program. Settings will not be kept after this run.",
    "설정 파일 \"%s\" 을(를) 다른 프로그램이 잠그고 있습니다. 이번에 바꾼 설정은 저장되지 않습니다."};
constexpr UiText kTextStoreForeign{
    "The file \"%s\" is not a kelvaMIRON settings file and was left as it is. Settings will not be kept "
    "after this run.",
    "\"%s\" 파일은 kelvaMIRON 설정 파일이 아니어서 그대로 두었습니다. 이번에 바꾼 설정은 저장되지 않습니다."};
constexpr UiText kTextReadOnly{"the file is read-only", "읽기 전용 파일입니다"};
constexpr UiText kTextLocked{"another program kept it locked", "다른 프로그램이 계속 잠그고 있습니다"};
constexpr UiText kTextDiskFull{"the disk is full", "디스크가 가득 찼습니다"};

// A name beside the file with a UTC stamp (year to second); when it is taken, "-2", "-3" and so on
// are added until a free one is found.
std::filesystem::path DamagedName(const std::filesystem::path& file) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &parts);
    std::filesystem::path target = file.string() + ".damaged-" + stamp;
    for (int n = 2; std::filesystem::exists(target); ++n)
        target = file.string() + ".damaged-" + stamp + "-" + std::to_string(n);
    return target;
}

// Moves the file and its journal aside: a hot journal left behind would be replayed into
// the fresh store.
std::filesystem::path MoveAside(const std::filesystem::path& file) {
    // Rename errors are not checked; the returned name is the intended target.
    const std::filesystem::path target = DamagedName(file);
    std::error_code error;
    std::filesystem::rename(file, target, error);
    // SQLite keeps the rollback journal beside the file as name + "-journal".
    const std::filesystem::path journal = file.string() + "-journal";
    if (std::filesystem::exists(journal, error))
        std::filesystem::rename(journal, target.string() + "-journal", error);
    return target;
}

}  // namespace

struct Registry::Db {
    sqlite3* handle = nullptr;
    ~Db() { sqlite3_close(handle); }
};

// Only a whole decimal number from 1 ms up to 24 hours is taken; "5s", "0" or an empty value give
// kBusyTimeoutMs.
int DefaultBusyTimeoutMs() {
    if (const char* named = std::getenv("KELVAMIRON_REGISTRY_TIMEOUT_MS"); named && *named) {
        char* end = nullptr;
        const long value = std::strtol(named, &end, 10);
        if (*end == '\0' && value > 0 && value <= 24L * 3600 * 1000) return static_cast<int>(value);
    }
    return kBusyTimeoutMs;
}

// KELVAMIRON_REGISTRY wins; else $XDG_CONFIG_HOME, else ~/.config, else a .config folder relative
// to the current folder.
std::filesystem::path DefaultRegistryFile() {
    if (const char* named = std::getenv("KELVAMIRON_REGISTRY"); named && *named) return named;
    std::filesystem::path base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) base = std::filesystem::path(home) / ".config";
    else base = ".config";
    return base / "kelvaMIRON" / "registry.sqlite3";
}

// Only ASCII A–Z are lowered; all other bytes, UTF-8 sequences included, are kept, so "Ä" and "ä"
// stay different names.
std::string FoldName(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

Registry::OpenResult Registry::Open(const std::filesystem::path& file, int busyTimeoutMs) {
    std::error_code error;
    // Errors here are ignored; a folder that could not be made shows up as a failed open.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const UiLanguage language = CurrentUiLanguage();
    OpenResult result;
    sqlite3* handle = nullptr;
    OpenOutcome outcome = TryOpen(file.string(), flags, busyTimeoutMs, &handle);
    // Only one retry is made, on the same path after the move.
    if (outcome == OpenOutcome::Damaged) {
        const std::filesystem::path aside = MoveAside(file);
        result.problem = Fill(kTextStoreDamaged.In(language), {file.string(), aside.string()});
        outcome = TryOpen(file.string(), flags, busyTimeoutMs, &handle);
    }
    if (outcome != OpenOutcome::Ok) {
        // The damage message, when set, is kept whatever the second attempt gives.
        if (result.problem.empty()) {
            const UiText& text = outcome == OpenOutcome::Busy      ? kTextStoreBusy
                                 : outcome == OpenOutcome::Foreign ? kTextStoreForeign
                                                                   : kTextStoreUnopenable;
            result.problem = Fill(text.In(language), {file.string()});
        }
        // The program keeps working on an in-memory store; its changes end with the run.
        result.registry = OpenInMemory();
        return result;
    }
    auto db = std::make_unique<Db>();
    db->handle = handle;
    result.registry.reset(new Registry(std::move(db), file));
    return result;
}

std::unique_ptr<Registry> Registry::OpenInMemory() {
    sqlite3* handle = nullptr;
    // The outcome is not checked; a failure leaves handle null, so Begin refuses every
    // transaction. An empty file_ marks this store.
    TryOpen(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, kBusyTimeoutMs, &handle);
    auto db = std::make_unique<Db>();
    db->handle = handle;
    return std::unique_ptr<Registry>(new Registry(std::move(db), {}));
}

Registry::Registry(std::unique_ptr<Db> db, std::filesystem::path file)
    : db_(std::move(db)), file_(std::move(file)) {}

Registry::~Registry() {
    // An unfinished transaction is rolled back, never half-committed.
    if (depth_ > 0 && db_->handle) Exec(db_->handle, "ROLLBACK");
}

// One lookup per path piece, starting at the root; an empty path gives the root id, so
// KeyExists("") is true.
std::optional<std::int64_t> Registry::FindKey(std::string_view keyPath) {
    std::int64_t id = kRootKey;
    for (const std::string& part : SplitKeyPath(keyPath)) {
        Statement find(db_->handle, "SELECT id FROM reg_keys WHERE parent = ?1 AND folded = ?2");
        find.Bind(1, id).Bind(2, FoldName(part));
        if (find.Step() != SQLITE_ROW) return std::nullopt;
        id = find.Int(0);
    }
    return id;
}

// Existing pieces are reused through DO NOTHING, so creating an existing key succeeds and the
// first spelling stays; an empty path creates nothing and still commits.
bool Registry::CreateKey(std::string_view keyPath) {
    Transaction transaction(*this);
    if (!transaction.IsActive()) return false;
    std::int64_t id = kRootKey;
    for (const std::string& part : SplitKeyPath(keyPath)) {
        Statement insert(db_->handle,
                         "INSERT INTO reg_keys(parent, name, folded) VALUES(?1, ?2, ?3) "
                         "ON CONFLICT(parent, folded) DO NOTHING");
        // Each piece is read back for its id, since DO NOTHING gives no inserted row id; on
        // failure Fail records the error and the Transaction destructor rolls back.
        if (insert.Bind(1, id).Bind(2, part).Bind(3, FoldName(part)).Step() != SQLITE_DONE) return Fail();
        Statement find(db_->handle, "SELECT id FROM reg_keys WHERE parent = ?1 AND folded = ?2");
        if (find.Bind(1, id).Bind(2, FoldName(part)).Step() != SQLITE_ROW) return Fail();
        id = find.Int(0);
    }
    return transaction.Commit();
}

bool Registry::KeyExists(std::string_view keyPath) { return FindKey(keyPath).has_value(); }

bool Registry::DeleteKey(std::string_view keyPath) {
    Transaction transaction(*this);
    if (!transaction.IsActive()) return false;
    const auto id = FindKey(keyPath);
    // The root cannot be deleted; an unknown path or the root returns false, and the destructor
    // ends the transaction.
    if (!id || *id == kRootKey) return false;
    // The recursive query collects the key and all its descendants; both deletes run in one
    // transaction, so the whole subtree goes or none of it does.
    static constexpr const char* kTree =
        "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
        "SELECT k.id FROM reg_keys k JOIN tree ON k.parent = tree.id) ";
    const std::string values = std::string(kTree) + "DELETE FROM reg_values WHERE key_id IN tree";
    const std::string keys = std::string(kTree) + "DELETE FROM reg_keys WHERE id IN tree";
    Statement deleteValues(db_->handle, values.c_str());
    if (deleteValues.Bind(1, *id).Step() != SQLITE_DONE) return Fail();
    Statement deleteKeys(db_->handle, keys.c_str());
    if (deleteKeys.Bind(1, *id).Step() != SQLITE_DONE) return Fail();
    return transaction.Commit();
}

// An unknown key and a key without children both give an empty list; names come sorted by folded
// name.
std::vector<std::string> Registry::SubKeys(std::string_view keyPath) {
    std::vector<std::string> names;
    const auto id = FindKey(keyPath);
    if (!id) return names;
    Statement list(db_->handle, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY folded, name");
    list.Bind(1, *id);
    while (list.Step() == SQLITE_ROW) names.push_back(list.Text(0));
    return names;
}

// The key must already exist; it is not created. The transaction is begun before FindKey, so the
// lookup and the write see one state under the write lock.
bool Registry::SetValue(std::string_view keyPath, std::string_view name, std::uint32_t type,
                        std::span<const std::uint8_t> data) {
    Transaction transaction(*this);
    const auto id = FindKey(keyPath);
    if (!transaction.IsActive() || !id) return false;
    // The upsert keeps the row (and so the enumeration place) of a replaced value.
    Statement upsert(db_->handle,
                     "INSERT INTO reg_values(key_id, name, folded, type, data) VALUES(?1, ?2, ?3, ?4, ?5) "
                     "ON CONFLICT(key_id, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
    upsert.Bind(1, *id).Bind(2, name).Bind(3, FoldName(name)).Bind(4, static_cast<std::int64_t>(type)).Bind(5, data);
    if (upsert.Step() != SQLITE_DONE) return Fail();
    return transaction.Commit();
}

// The returned name is the stored spelling, not the one asked for.
std::optional<RegistryValue> Registry::QueryValue(std::string_view keyPath, std::string_view name) {
    const auto id = FindKey(keyPath);
    if (!id) return std::nullopt;
    Statement query(db_->handle, "SELECT name, type, data FROM reg_values WHERE key_id = ?1 AND folded = ?2");
    if (query.Bind(1, *id).Bind(2, FoldName(name)).Step() != SQLITE_ROW) return std::nullopt;
    return RegistryValue{query.Text(0), static_cast<std::uint32_t>(query.Int(1)), query.Blob(2)};
}

bool Registry::DeleteValue(std::string_view keyPath, std::string_view name) {
    Transaction transaction(*this);
    const auto id = FindKey(keyPath);
    if (!transaction.IsActive() || !id) return false;
    Statement remove(db_->handle, "DELETE FROM reg_values WHERE key_id = ?1 AND folded = ?2");
    if (remove.Bind(1, *id).Bind(2, FoldName(name)).Step() != SQLITE_DONE) return Fail();
    // Removing a value that is not there returns false without committing; the destructor rolls
    // back the empty transaction.
    return sqlite3_changes(db_->handle) > 0 && transaction.Commit();
}

std::vector<RegistryValue> Registry::Values(std::string_view keyPath) {
    std::vector<RegistryValue> values;
    const auto id = FindKey(keyPath);
    if (!id) return values;
    // Rowid order is insertion order, and the upsert in SetValue keeps a replaced value's rowid.
    Statement list(db_->handle, "SELECT name, type, data FROM reg_values WHERE key_id = ?1 ORDER BY rowid");
    list.Bind(1, *id);
    while (list.Step() == SQLITE_ROW)
        values.push_back({list.Text(0), static_cast<std::uint32_t>(list.Int(1)), list.Blob(2)});
    return values;
}

bool Registry::SetString(std::string_view keyPath, std::string_view name, std::string_view utf8) {
    // UTF-16LE without a terminating NUL.
    return SetValue(keyPath, name, kRegSz, Utf16LeBytes(utf8));
}

std::optional<std::string> Registry::QueryString(std::string_view keyPath, std::string_view name,
                                                 std::size_t maxBytes) {
    const auto value = QueryValue(keyPath, name);
    if (!value || value->type != kRegSz) return std::nullopt;
    std::span<const std::uint8_t> bytes(value->data);
    // The cut is made before decoding: "abc" is 6 bytes, and maxBytes 5 keeps 4 bytes (the odd
    // last byte is dropped), giving "ab"; decoding also stops at the first NUL unit.
    return Utf8FromUtf16LeBytes(bytes.first(std::min(bytes.size(), maxBytes)));
}

bool Registry::SetDword(std::string_view keyPath, std::string_view name, std::uint32_t number) {
    // Little-endian, low byte first.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                                   static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)};
    return SetValue(keyPath, name, kRegDword, bytes);
}

std::optional<std::uint32_t> Registry::QueryDword(std::string_view keyPath, std::string_view name) {
    const auto value = QueryValue(keyPath, name);
    // A value of another type or of another size than 4 bytes gives nothing; strings are not
    // converted.
    if (!value || value->type != kRegDword || value->data.size() != 4) return std::nullopt;
    const auto& d = value->data;
    // d[3] is widened before the shift, so a top byte of 0x80 or more does not overflow a signed
    // int.
    return static_cast<std::uint32_t>(d[0] | d[1] << 8 | d[2] << 16) | static_cast<std::uint32_t>(d[3]) << 24;
}

// Only the outermost Begin starts an SQLite transaction, chosen by its mode; nested ones only
// raise depth_, whatever their mode.
bool Registry::Begin(Transaction::Mode mode) {
    if (!db_->handle) return false;
    if (depth_ == 0) {
        // The error state is cleared only at the outermost Begin, so LastProblem describes the
        // latest top-level transaction.
        lastErrorCode_ = 0;
        lastErrorText_.clear();
        if (mode == Transaction::Mode::Write) {
            // IMMEDIATE takes the write lock now, so two writers wait for each other (busy
            // timeout) instead of both reading the old state or failing on a lock upgrade.
            if (!Exec(db_->handle, "BEGIN IMMEDIATE")) return Fail();
        } else {
            if (!Exec(db_->handle, "BEGIN")) return Fail();
            // The first read takes the shared lock; a store that cannot be read says so here.
            Statement probe(db_->handle, "SELECT 1 FROM reg_keys LIMIT 1");
            const int rc = probe.Step();
            // A store that cannot be read records the error, rolls back and returns false with
            // depth_ unchanged.
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                Fail();
                Exec(db_->handle, "ROLLBACK");
                return false;
            }
        }
        innerFailed_ = false;
    }
    ++depth_;
    return true;
}

// An inner Finish(false) sets innerFailed_, and the outermost one then rolls back even when asked
// to commit: after a failed inner transaction, the outer Commit gives ROLLBACK and false.
bool Registry::Finish(bool commit) {
    if (depth_ == 0) return false;
    --depth_;
    if (depth_ > 0) {
        if (!commit) innerFailed_ = true;
        return commit;
    }
    if (commit && !innerFailed_) {
        if (Exec(db_->handle, "COMMIT")) return true;
        // A failed COMMIT is recorded and then rolled back.
        Fail();
    }
    Exec(db_->handle, "ROLLBACK");
    return false;
}

// Returns false so callers can write "return Fail();".
bool Registry::Fail() {
    if (db_->handle) {
        lastErrorCode_ = sqlite3_extended_errcode(db_->handle);
        lastErrorText_ = sqlite3_errmsg(db_->handle);
    }
    return false;
}

// Read-only, locked and full-disk errors get short localized texts; other codes give SQLite's own
// message.
std::string Registry::LastProblem(UiLanguage language) const {
    if (lastErrorCode_ == 0) return {};
    const int primary = lastErrorCode_ & 0xff;
    if (primary == SQLITE_READONLY) return std::string(kTextReadOnly.In(language));
    if (IsBusyCode(primary)) return std::string(kTextLocked.In(language));
    if (primary == SQLITE_FULL) return std::string(kTextDiskFull.In(language));
    return lastErrorText_;
}

// active_ records whether Begin succeeded; an inactive Transaction does nothing at Commit or
// destruction.
Transaction::Transaction(Registry& registry, Mode mode) : registry_(&registry) { active_ = registry_->Begin(mode); }

Transaction::~Transaction() {
    if (active_ && !done_) registry_->Finish(false);
}

// Commits at most once; a second call returns false.
bool Transaction::Commit() {
    if (!active_ || done_) return false;
    done_ = true;
    return registry_->Finish(true);
}

// Each UTF-16 unit as two bytes, low byte first; no terminating NUL is added.
std::vector<std::uint8_t> Utf16LeBytes(std::string_view utf8) {
    const std::u16string wide = Utf8ToUtf16(utf8);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(wide.size() * 2);
    for (const char16_t unit : wide) {
        bytes.push_back(static_cast<std::uint8_t>(unit & 0xff));
        bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return bytes;
}

std::string Utf8FromUtf16LeBytes(std::span<const std::uint8_t> bytes) {
    std::u16string wide;
    // An odd last byte is ignored, and the first NUL unit ends the text.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
        if (unit == 0) break;
        wide.push_back(unit);
    }
    return Utf16ToUtf8(wide);
}

}  // namespace km::platform

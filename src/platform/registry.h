// A stand-in for the current user's Windows registry: keys with sub-keys and typed values,
// names compared without regard to ASCII case, kept in one SQLite file. Every change is
// durable when its call returns; a Transaction makes a group of changes all-or-nothing.
// Key paths are backslash-separated ("Software\\tarsel\\kelvaMIRON\\1.0") below the root.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui_language.h"

namespace km::platform {

inline constexpr std::uint32_t kRegSz = 1;      // UTF-16LE text, stored without a NUL
inline constexpr std::uint32_t kRegBinary = 3;  // raw bytes
inline constexpr std::uint32_t kRegDword = 4;   // 32-bit little-endian number

struct RegistryValue {
    std::string name;  // as first written (spelling kept)
    std::uint32_t type = kRegBinary;
    std::vector<std::uint8_t> data;

    friend bool operator==(const RegistryValue&, const RegistryValue&) = default;
};

/// KELVAMIRON_REGISTRY when set and non-empty; else $XDG_CONFIG_HOME (or ~/.config)
/// followed by "kelvaMIRON/registry.sqlite3".
std::filesystem::path DefaultRegistryFile();

/// How long a change waits for another program holding the store, in milliseconds:
/// KELVAMIRON_REGISTRY_TIMEOUT_MS when it is a positive number, else 10 seconds.
int DefaultBusyTimeoutMs();

/// ASCII lower case of a key or value name: the form names are compared in.
std::string FoldName(std::string_view name);

class Registry;

/// All-or-nothing group of changes. Commit() makes them durable; a Transaction destroyed
/// without Commit() (or a process killed before it) leaves the store as it was. Nested
/// transactions join the outermost one. A write transaction takes the store's write lock at
/// once, so what it reads cannot change under it before it writes; a read transaction sees
/// one consistent state and fails early when the store cannot be read.
class Transaction {
public:
    enum class Mode { Write, Read };
    explicit Transaction(Registry& registry, Mode mode = Mode::Write);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    /// True when the changes are stored (for a nested one: handed to the outer one).
    bool Commit();
    /// False when the store could not start the transaction (locked too long).
    bool IsActive() const { return active_; }

private:
    Registry* registry_;
    bool active_ = false;
    bool done_ = false;
};

class Registry {
public:
    struct OpenResult {
        std::unique_ptr<Registry> registry;  // never null: falls back to an empty store
        /// Set once, when the file was damaged (moved aside) or could not be used at all; the
        /// front end shows it, in the current UI language. Empty otherwise.
        std::string problem;
    };

    /// Opens or creates the store file (its folder too). A file that is not a SQLite
    /// database or fails the integrity check is renamed "<file>.damaged-<timestamp>" and a
    /// fresh store is started. A file that cannot be opened (a folder, locked past the
    /// timeout) or is another program's database (left untouched) gives an in-memory store.
    /// Opening an existing store only reads it, so a read-only or busy store can be read.
    static OpenResult Open(const std::filesystem::path& file, int busyTimeoutMs = DefaultBusyTimeoutMs());
    /// A store that lives in memory only (for callers that must not touch a file).
    static std::unique_ptr<Registry> OpenInMemory();

    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    /// Creates the key and any missing parents; true when it exists afterwards.
    bool CreateKey(std::string_view keyPath);
    /// True when the key exists (an empty path is the root, which always exists).
    bool KeyExists(std::string_view keyPath);
    /// Deletes the key with all its sub-keys and values; false when it did not exist.
    bool DeleteKey(std::string_view keyPath);
    /// Names of the direct sub-keys, in case-insensitive name order, spelling kept.
    std::vector<std::string> SubKeys(std::string_view keyPath);

    /// Writes (or replaces) a value of the key; false when the key does not exist.
    /// A replaced value keeps its place in the enumeration order.
    bool SetValue(std::string_view keyPath, std::string_view name, std::uint32_t type,
                  std::span<const std::uint8_t> data);
    /// The value, or nothing when the key or value does not exist.
    std::optional<RegistryValue> QueryValue(std::string_view keyPath, std::string_view name);
    /// Removes a value; false when it did not exist.
    bool DeleteValue(std::string_view keyPath, std::string_view name);
    /// Every value of the key in the order they were first written.
    std::vector<RegistryValue> Values(std::string_view keyPath);

    /// REG_SZ of UTF-8 text: UTF-16LE bytes without a terminating NUL.
    bool SetString(std::string_view keyPath, std::string_view name, std::string_view utf8);
    /// UTF-8 of a REG_SZ value, at most maxBytes of its bytes, cut at a NUL; nothing when
    /// absent or of another type.
    std::optional<std::string> QueryString(std::string_view keyPath, std::string_view name,
                                           std::size_t maxBytes = SIZE_MAX);
    bool SetDword(std::string_view keyPath, std::string_view name, std::uint32_t number);
    /// A REG_DWORD of exactly 4 bytes, else nothing.
    std::optional<std::uint32_t> QueryDword(std::string_view keyPath, std::string_view name);

    /// The file behind the store (empty for an in-memory store).
    const std::filesystem::path& File() const { return file_; }

    /// Why the last refused change or read transaction failed, for the user: the file is
    /// read-only, another program kept it locked past the timeout, or SQLite's own words.
    /// Empty when nothing has failed.
    std::string LastProblem(UiLanguage language) const;

private:
    friend class Transaction;
    struct Db;
    Registry(std::unique_ptr<Db> db, std::filesystem::path file);
    std::optional<std::int64_t> FindKey(std::string_view keyPath);
    bool Begin(Transaction::Mode mode);
    bool Finish(bool commit);
    // Notes the connection's current error for LastProblem(); returns false.
    bool Fail();

    std::unique_ptr<Db> db_;
    std::filesystem::path file_;
    int depth_ = 0;
    bool innerFailed_ = false;
    int lastErrorCode_ = 0;
    std::string lastErrorText_;
};

/// UTF-16LE bytes of UTF-8 text, without a NUL.
std::vector<std::uint8_t> Utf16LeBytes(std::string_view utf8);
/// UTF-8 of UTF-16LE bytes, up to the first NUL character; an odd last byte is ignored.
std::string Utf8FromUtf16LeBytes(std::span<const std::uint8_t> bytes);

}  // namespace km::platform

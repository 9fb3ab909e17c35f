// What the backends' diagnostic codes mean; see connection.h.
#include "db/connection.h"

#include <array>
#include <atomic>

namespace db {
namespace {

// SQLite's primary result codes (the low byte of an extended code).
constexpr long kSqliteError = 1;
constexpr long kSqliteIoerr = 10;
constexpr long kSqliteCorrupt = 11;
constexpr long kSqliteCantopen = 14;
constexpr long kSqliteConstraint = 19;
constexpr long kSqliteNotadb = 26;

// SQL Server: "Invalid column name '%.*ls'."
constexpr long kSqlserverInvalidColumn = 207;

// Where each class is counted in FailureRegistry::counts_.
constexpr std::string_view kClassCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// 36 × 36 = 1296 slots, one for each two-character class; the two slots after them, 1296 and 1297,
// take what has no such class.
constexpr std::size_t kStateClasses = kClassCharacters.size() * kClassCharacters.size();
constexpr std::size_t kSqliteSlot = kStateClasses;
constexpr std::size_t kUnknownSlot = kStateClasses + 1;

// Reads the class as a two-digit base-36 number: "42S22" gives 4 * 36 + 2 = 146. A state shorter
// than two characters, or with a lower-case letter or punctuation in its class, goes to the
// unknown slot, so the result is at most 1297.
std::size_t class_slot(std::string_view sqlstate) {
    if (sqlstate.size() < 2) return kUnknownSlot;
    const auto first = kClassCharacters.find(sqlstate[0]);
    const auto second = kClassCharacters.find(sqlstate[1]);
    if (first == std::string_view::npos || second == std::string_view::npos) return kUnknownSlot;
    return first * kClassCharacters.size() + second;
}

} // namespace

ErrorKind sqlite_error_kind(long extended_code) {
    // An extended code keeps its primary code in the low byte: 2067 & 0xFF is 19, a constraint
    // failure.
    switch (extended_code & 0xFF) {
    case kSqliteIoerr:
    case kSqliteCorrupt:
    case kSqliteCantopen:
    case kSqliteNotadb:
        return ErrorKind::link_lost;
    case kSqliteError:
    case kSqliteConstraint:
        return ErrorKind::refused;
    default:
        return ErrorKind::other;
    }
}

ErrorKind odbc_error_kind(std::string_view sqlstate, long native) {
    if (sqlstate.starts_with("08") || sqlstate == "HYT00" || sqlstate == "HYT01") return ErrorKind::link_lost;
    // Must come before the "42" test: SQL Server's invalid column name arrives with state 42S22,
    // which would otherwise count as refused.
    if (native == kSqlserverInvalidColumn) return ErrorKind::unknown_column;
    if (sqlstate.starts_with("23") || sqlstate.starts_with("28") || sqlstate.starts_with("42"))
        return ErrorKind::refused;
    return ErrorKind::other;
}

void FailureRegistry::note_odbc_error(std::string_view sqlstate) noexcept {
    counts_[class_slot(sqlstate)].fetch_add(1, std::memory_order_relaxed);
}

void FailureRegistry::note_sqlite_error() noexcept {
    counts_[kSqliteSlot].fetch_add(1, std::memory_order_relaxed);
}

// Loads the counters one by one, so errors noted meanwhile may be in some counts and not in
// others.
std::vector<ErrorClassCount> FailureRegistry::counts() const {
    // The header's slot count has to agree with the alphabet here, or slots would be misread.
    static_assert(FailureRegistry::kStateClasses == kStateClasses);
    std::vector<ErrorClassCount> out;
    for (std::size_t slot = 0; slot < counts_.size(); ++slot) {
        const auto count = counts_[slot].load(std::memory_order_relaxed);
        if (count == 0) continue;
        std::string name;
        // Undoes class_slot: 146 / 36 = 4 and 146 % 36 = 2 give "42" again.
        if (slot == kSqliteSlot)
            name = kSqliteErrorClass;
        else if (slot == kUnknownSlot)
            name = kUnknownErrorClass;
        else
            name = {kClassCharacters[slot / kClassCharacters.size()],
                    kClassCharacters[slot % kClassCharacters.size()]};
        out.push_back({std::move(name), count});
    }
    return out;
}

FailureRegistry& failure_registry() noexcept {
    static FailureRegistry registry;
    return registry;
}

} // namespace db

// Reading the driver's diagnostic records and turning them into one db::Error; allocating handles. See
// odbc_handles.h.
#include "db/odbc_handles.h"
#include "db/odbc_wide_text.h"
#include "text/trim.h"

#include <algorithm>
#include <array>

namespace db::odbc {
namespace {

// "[FreeTDS][SQL Server]Login failed" -> "Login failed".
std::string_view without_prefixes(std::string_view text) {
    while (text.starts_with('[')) {
        const auto end = text.find(']');
        // A bracket that never closes is part of the message and stays.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return text::trim(text, text::kSettingBlanks);
}

// Must run before any other ODBC call on the same handle, since such a call discards the records
// of the previous one. A null handle gives an empty list.
std::vector<DiagRecord> diagnostic_records(SQLSMALLINT type, SQLHANDLE handle) {
    std::vector<DiagRecord> records;
    if (handle == nullptr) return records;
    // Drivers report a handful of records at most; the bound only guards against one that never stops.
    for (SQLSMALLINT number = 1; number <= 32; ++number) {
        std::array<SQLWCHAR, 6> state{};
        SQLINTEGER native = 0;
        Wide text(512);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(type, handle, number, state.data(), &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
        // `length` leaves out the terminator, so 511 units fit in the buffer of 512 and 512 do
        // not. A text of 700 units is read again into 701; the same record number can be asked for
        // twice.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRecW(type, handle, number, state.data(), &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        // Keeps the count within the buffer whatever the driver reported: a negative length
        // becomes 0, and one too large stops before the terminator.
        const auto text_size = std::min<std::size_t>(
            static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)), text.size() - 1);
        records.push_back(
            {from_wide(state.data(), 5), static_cast<long>(native), from_wide(text.data(), text_size)});
    }
    return records;
}

} // namespace

std::string diagnostic_message(const std::vector<DiagRecord>& records) {
    const auto is_warning = [](const DiagRecord& r) { return r.state.starts_with("01"); };
    // Also true for an empty list, which then falls through to the fixed text at the end.
    const bool only_warnings = std::ranges::all_of(records, is_warning);
    std::vector<std::string_view> texts;
    for (const auto& record : records) {
        if (!only_warnings && is_warning(record)) continue;
        const auto text = without_prefixes(record.text);
        // Compared after the prefixes are gone, so one sentence reported by two components appears
        // once.
        if (!text.empty() && std::ranges::find(texts, text) == texts.end()) texts.push_back(text);
    }
    std::string message;
    for (const auto text : texts) {
        if (!message.empty()) message += ' ';
        message += text;
    }
    return message.empty() ? std::string("unknown ODBC failure") : message;
}

// The result points into `records` and is valid only as long as that vector is unchanged.
const DiagRecord* main_record(const std::vector<DiagRecord>& records) {
    for (const auto& record : records)
        if (!record.state.starts_with("01")) return &record;
    return records.empty() ? nullptr : &records.front();
}

void fail(SQLSMALLINT type, SQLHANDLE handle, std::string_view context) {
    const auto records = diagnostic_records(type, handle);
    const auto first = main_record(records);
    // Without any record the error carries an empty SQLSTATE and number 0.
    const std::string state = first ? first->state : std::string();
    const long native = first ? first->native : 0;
    failure_registry().note_odbc_error(state);
    throw Error(std::string(context) + diagnostic_message(records), state, native,
                odbc_error_kind(state, native));
}

// SQL_NO_DATA does not count as success here, so callers for whom it is a normal answer must test
// for it first, as run() does in the statement.
void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, std::string_view context) {
    if (!SQL_SUCCEEDED(rc)) fail(type, handle, context);
}

template <SQLSMALLINT Type> Handle<Type> Handle<Type>::allocate(SQLHANDLE parent) {
    Handle handle;
    const SQLRETURN rc = SQLAllocHandle(Type, parent, &handle.handle_);
    if (!SQL_SUCCEEDED(rc)) {
        // Leaves nothing for the destructor to free when the throw below unwinds.
        handle.handle_ = nullptr;
        if (parent == nullptr) throw Error("cannot allocate an ODBC environment");
        // The failed handle does not exist, so the diagnostics are on its parent: the connection
        // for a statement, the environment for a connection.
        fail(Type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV, parent,
             "cannot allocate an ODBC handle: ");
    }
    return handle;
}

// The body of allocate() is visible only in this file, so each handle type used elsewhere needs
// its instantiation here to link.
template class Handle<SQL_HANDLE_ENV>;
template class Handle<SQL_HANDLE_DBC>;
template class Handle<SQL_HANDLE_STMT>;

} // namespace db::odbc

// The bookkeeping every backend's statement does alike: where it stands between runs, the checks of a
// column index and of a current row before a cell is read, and the refusals before a statement is
// prepared. Written once here so that both backends report these faults in the same words.
#pragma once

#include <cstddef>
#include <string_view>

namespace db {

// The refusals every backend gives alike: a statement without text, a connection used after close().
inline constexpr const char* kNoStatement = "no SQL statement to prepare";
inline constexpr const char* kConnectionClosed = "connection is closed";

// Where a statement stands: not run yet (or started over by a new binding), on a row whose cells can be
// read, or done (past its last row, or failed), when stepping it again finds nothing.
enum class StatementState { ready, row, done };

// The failures of the two checks below, out of their way.
[[noreturn]] void fail_column_index(int index);
[[noreturn]] void fail_no_row();

// The position of column `index` among `count` columns; db::Error "column index N out of range" otherwise.
// Inline: it runs for every cell of a result.
inline std::size_t checked_column(int index, std::size_t count) {
    if (index < 0 || static_cast<std::size_t>(index) >= count) fail_column_index(index);
    return static_cast<std::size_t>(index);
}

// The same, for reading a cell: the statement must also stand on a row, or db::Error "no current row".
inline std::size_t checked_cell(int index, std::size_t count, StatementState state) {
    const auto position = checked_column(index, count);
    if (state != StatementState::row) fail_no_row();
    return position;
}

// Refuses a statement on a closed connection, and one without text, with the texts above.
void check_preparable(bool connection_open, std::string_view sql);

} // namespace db

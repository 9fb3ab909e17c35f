// The statement bookkeeping both backends share; see statement_state.h.
#include "db/statement_state.h"

#include "db/connection.h"

#include <string>

namespace db {

std::size_t checked_column(int index, std::size_t count) {
    if (index < 0 || static_cast<std::size_t>(index) >= count)
        throw Error("column index " + std::to_string(index) + " out of range");
    return static_cast<std::size_t>(index);
}

std::size_t checked_cell(int index, std::size_t count, StatementState state) {
    const auto position = checked_column(index, count);
    if (state != StatementState::Row) throw Error("no current row");
    return position;
}

void check_preparable(bool connection_open, std::string_view sql) {
    if (!connection_open) throw Error(kConnectionClosed);
    if (sql.empty()) throw Error(kNoStatement);
}

} // namespace db

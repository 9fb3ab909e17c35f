// The statement bookkeeping both backends share; see statement_state.h.
#include "db/statement_state.h"

#include "db/connection.h"

#include <string>

namespace db {

void fail_column_index(int index) {
    throw Error("column index " + std::to_string(index) + " out of range");
}

void fail_no_row() {
    throw Error("no current row");
}

void check_preparable(bool connection_open, std::string_view sql) {
    if (!connection_open) throw Error(kConnectionClosed);
    if (sql.empty()) throw Error(kNoStatement);
}

} // namespace db

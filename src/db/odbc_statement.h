// The ODBC backend's statement: parameters bound by position, run directly, its results read row by row.
//
// A statement is run with SQLExecDirectW whenever it is stepped or executed after a binding or a reset:
// FreeTDS sends a direct execution with parameters as one sp_executesql call (and one without as a plain
// batch), whose plan the server keeps by its text, where a prepared one goes as sp_prepexec and leaves a
// server-side handle to be released with sp_unprepare. The statement handle, its timeout and its text are
// kept for reuse (the pool keeps statements per connection). Text parameters are bound as UTF-16
// (odbc_wide_text.h).
//
// Each row is read whole when step() reaches it, column after column, because drivers allow SQLGetData
// only in column order and only once per cell (odbc_cells.h).
#pragma once

#include "db/connection.h"
#include "db/odbc_handles.h"

#include <memory>
#include <string_view>

namespace db::odbc {

// A statement of `sql` on the session's connection; the text goes to the server when the statement first
// runs, and the server cancels a run that takes longer than `query_timeout_seconds`. The statement keeps
// the session alive. Throws db::Error when the driver cannot make it.
std::unique_ptr<Statement> new_statement(std::shared_ptr<Session> session, std::string_view sql,
                                         int query_timeout_seconds);

} // namespace db::odbc

// What the files of the Windows host share. The host is split by concern:
//   host_windows.cpp             the program's entry (wmain), the command line, the service's names, system
//                                errors and their messages, and what is shown on the console or in a box
//   registration_windows.cpp     /install and /uninstall with the service manager
//   service_control_windows.cpp  running under the service manager: the service's states and controls
//   event_log_windows.cpp        the event log, and the log sink of the running service
//   daily_log_windows.cpp        the log's own files, one per local day
#pragma once

#include "logging/logging.h"

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

namespace app::win {

// ---- host_windows.cpp ------------------------------------------------------------------------------

// The service's names (app/texts.h) as the system's "W" functions take them.
const std::wstring& service_name();
const std::wstring& display_name();

// "Service failed on %s: %s".
std::wstring failed_on(std::wstring_view control, std::wstring_view message);

// A failed system call, carrying its error code; the text is looked up only when it is reported.
struct Win32Error {
    DWORD code;
};
[[noreturn]] void fail(DWORD code);
[[noreturn]] void fail_last(); // with GetLastError()

// The system's text for an error code, in the user's language, without the trailing line end.
std::wstring system_message(DWORD code);

// The message of the exception being handled; call only inside a catch block.
std::wstring current_failure();

// Writes one line to the standard handle `which` (STD_OUTPUT_HANDLE, STD_ERROR_HANDLE): as UTF-16 to a
// console, as UTF-8 to a file or a pipe. Returns false when there is nowhere to write.
bool write_line(DWORD which, const std::wstring& text);

// Whether a message box can be seen. A process in a window station without a visible desktop (a service
// session, a scheduled task) would wait forever on a box nobody can close.
bool can_show_message_box();

// An outcome for whoever started the program: on standard output (a failure on standard error) when there
// is one, and in a message box when it can be seen.
void show(const std::wstring& text, bool failure);

// ---- registration_windows.cpp ----------------------------------------------------------------------

// /install (install_service) or /uninstall: the outcome shown, success only unless `silent`; the exit
// code, 0 on success, 1 on failure.
int run_registration(bool install_service, bool silent);

// ---- service_control_windows.cpp -------------------------------------------------------------------

// The program started without switches: runs the service under the service manager, or says how the
// program is meant to run when something else started it. The exit code.
int serve();

// ---- event_log_windows.cpp -------------------------------------------------------------------------

// Writes an error event under the service's name as source.
void report_error_event(const std::wstring& text);

// The log of the running service: errors and warnings to the event log; every line to the day's log file
// beside the program, and to standard error when the program has a console or redirected output.
std::shared_ptr<logging::Sink> service_log_sink();

} // namespace app::win

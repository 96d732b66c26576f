// The system log on Windows: the Application event log, under the source
// "galeview", as an error.
#include "platform/system_log.h"

#include <windows.h>

#include <string>

namespace galeview::platform {

void WriteSystemLog(std::string_view line) {
    const HANDLE log = ::RegisterEventSourceW(nullptr, L"galeview");
    if (!log) return;
    // The line is an insertion string, never a format.
    const std::string text(line);
    const char* strings[] = {text.c_str()};
    ::ReportEventA(log, EVENTLOG_ERROR_TYPE, 0, 0, nullptr, 1, 0, strings, nullptr);
    ::DeregisterEventSource(log);
}

}  // namespace galeview::platform

#include "platform/system_log.h"

#include <syslog.h>

#include <string>

namespace galeview::platform {

void WriteSystemLog(std::string_view line) {
    // The line goes as an argument, never as the format: it may hold a "%".
    const std::string text(line);
    ::openlog("galeview", LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s", text.c_str());
    ::closelog();
}

}  // namespace galeview::platform

#include "platform/system_facts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "base/numbers.h"

namespace galeview::platform {

Version GetDosVersion() {
    utsname u{};
    if (uname(&u) != 0) return {1, 0};
    // "6.1.0-18-amd64": major and minor from the release text.
    const std::string release = u.release;
    Version v;
    v.major = static_cast<int>(base::ReadNumber(release));
    const auto dot = release.find('.');
    if (dot != std::string::npos) v.minor = static_cast<int>(base::ReadNumber(release.substr(dot + 1)));
    if (v.major == 0) v.major = 1;
    return v;
}

Version GetWindowsVersion() { return {}; }
int GetCpuType() { return 4; }
Version GetEmsVersion() { return {}; }
Version GetDesqViewVersion() { return {}; }
int ShareLoaded() { return -1; }

int FileExists(const std::string& name) {
    if (name.empty()) return 0;
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st{};
    const bool regular = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return regular ? -1 : 0;
}

int FileMissing(const std::string& name) {
    std::string n = name;
    while (!n.empty() && n.back() == '\0') n.pop_back();  // callers may append a terminator
    if (n.empty()) return -1;
    struct stat st{};
    return ::stat(n.c_str(), &st) == 0 ? 0 : -1;
}

}  // namespace galeview::platform

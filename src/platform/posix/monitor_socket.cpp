#include "platform/posix/monitor_socket.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace galeview::platform {

namespace {

constexpr int kBacklog = 8;

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

// A socket address for path, or false when the path is too long for one.
bool Address(const std::string& path, sockaddr_un& addr) {
    addr = {};
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int UnixSocket() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0); }

// True when something accepts connections on path.
bool Answers(const sockaddr_un& addr) {
    const int fd = UnixSocket();
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// What keeps an existing entry from being the monitor's folder: "" for a
// directory of this user's that no other user may enter.
std::string PrivateDirectoryProblem(const std::string& dir, const struct stat& st) {
    if (!S_ISDIR(st.st_mode)) return dir + " is not a directory";
    if (st.st_uid != ::geteuid()) return dir + " belongs to another user";
    if ((st.st_mode & 077) != 0) return dir + " may be entered by other users (it must be mode 0700)";
    return {};
}

}  // namespace

std::string MonitorDirectory(const std::string& dir) {
    if (!dir.empty()) return dir;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (run && run[0] == '/') return std::string(run) + "/galeview";
    return "/tmp/galeview-" + std::to_string(::geteuid());
}

std::string PrepareMonitorDirectory(const std::string& dir) { return PrepareDirectory(dir); }

std::string InspectMonitorDirectory(const std::string& dir, bool* missing) { return InspectDirectory(dir, missing); }

std::vector<DoorFolder> DoorFolders(const std::string& base) {
    std::vector<DoorFolder> folders;
    DIR* d = ::opendir(base.c_str());
    if (!d) return folders;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = base + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        DoorFolder f{path, ""};
        if (std::FILE* in = std::fopen((path + "/" + monitor::kDoorDirectoryFile).c_str(), "r")) {
            char buf[4096];
            const std::size_t n = std::fread(buf, 1, sizeof buf, in);
            std::fclose(in);
            f.doorDir.assign(buf, n);
            while (!f.doorDir.empty() && (f.doorDir.back() == '\n' || f.doorDir.back() == '\r')) f.doorDir.pop_back();
        }
        folders.push_back(std::move(f));
    }
    ::closedir(d);
    std::sort(folders.begin(), folders.end(),
              [](const DoorFolder& a, const DoorFolder& b) { return a.doorDir + a.path < b.doorDir + b.path; });
    return folders;
}

std::string PrepareDirectory(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Errno("cannot create " + dir);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return Errno("cannot examine " + dir);
    return PrivateDirectoryProblem(dir, st);
}

std::string InspectDirectory(const std::string& dir, bool* missing) {
    *missing = false;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT) return Errno("cannot examine " + dir);
        *missing = true;
        return {};
    }
    return PrivateDirectoryProblem(dir, st);
}

std::string SocketPath(const std::string& dir, int node) { return dir + "/" + monitor::NodeSocketName(node); }

std::vector<int> ListedNodes(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return {};
    while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    return monitor::NodesNamed(names, ".sock");
}

bool PeerIsOwnUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return false;
    return cred.uid == ::geteuid();
}

Listener Listen(const std::string& dir, int node) {
    Listener l;
    l.path = SocketPath(dir, node);
    if (l.error = PrepareDirectory(dir); !l.error.empty()) return l;
    sockaddr_un addr{};
    if (!Address(l.path, addr)) {
        l.error = l.path + " is too long for a socket name";
        return l;
    }
    struct stat st {};
    if (::lstat(l.path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            l.error = l.path + " exists and is not a socket";
            return l;
        }
        if (Answers(addr)) {
            l.error = "another session already offers node " + std::to_string(node) + " on " + l.path;
            return l;
        }
        ::unlink(l.path.c_str());  // left by a session that has gone
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        l.error = Errno("cannot make a socket");
        return l;
    }
    // The directory already keeps others out; the socket file is made
    // owner-only as well, from its first moment.
    const mode_t was = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    ::umask(was);
    if (bound != 0 || ::chmod(l.path.c_str(), 0600) != 0 || ::listen(fd, kBacklog) != 0 ||
        ::lstat(l.path.c_str(), &st) != 0) {
        l.error = Errno("cannot listen on " + l.path);
        ::close(fd);
        if (bound == 0) ::unlink(l.path.c_str());
        return l;
    }
    l.fd = fd;
    l.device = st.st_dev;
    l.inode = st.st_ino;
    return l;
}

void CloseListener(Listener& l) {
    if (l.fd < 0) return;
    ::close(l.fd);
    l.fd = -1;
    struct stat st {};
    if (::lstat(l.path.c_str(), &st) == 0 && st.st_dev == l.device && st.st_ino == l.inode) ::unlink(l.path.c_str());
}

int Connect(const std::string& dir, int node, std::string& error) {
    const std::string path = SocketPath(dir, node);
    sockaddr_un addr{};
    if (!Address(path, addr)) {
        error = path + " is too long for a socket name";
        return -1;
    }
    const int fd = UnixSocket();
    if (fd < 0) {
        error = Errno("cannot make a socket");
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error = errno == ENOENT || errno == ECONNREFUSED ? "no session runs on node " + std::to_string(node)
                                                          : Errno("cannot connect to " + path);
        ::close(fd);
        return -1;
    }
    if (!PeerIsOwnUser(fd)) {
        error = path + " is served by another user";
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace galeview::platform

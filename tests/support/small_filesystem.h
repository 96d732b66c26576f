// A file system of a test's own: a small tmpfs mounted on a folder, which
// the test can fill to the last byte or make read-only, so that a disk full
// or a read-only disk is the real thing, for the real binary too. Mounting
// needs root with the right to mount; available() says whether it worked,
// and tests skip when it did not.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace galeview::testing {

class SmallFileSystem {
public:
    explicit SmallFileSystem(std::filesystem::path at, std::size_t bytes = 4u << 20) : at_(std::move(at)) {
        std::filesystem::create_directories(at_);
        const std::string opts = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, opts.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
        std::error_code ec;
        std::filesystem::remove_all(at_, ec);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool available() const { return mounted_; }
    const std::filesystem::path& path() const { return at_; }

    // Writes a filler file until nothing more fits.
    void fill() const {
        std::ofstream f(at_ / ".filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (f.write(block.data(), static_cast<std::streamsize>(block.size()))) f.flush();
        std::ofstream tail(at_ / ".filler-tail", std::ios::binary);
        while (tail.put('f')) tail.flush();
    }
    // Remounts it read-only; false when that was refused.
    bool makeReadOnly() const {
        return ::mount("tmpfs", at_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
};

}  // namespace galeview::testing

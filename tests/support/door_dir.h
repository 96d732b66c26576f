// A door directory for runs of the real binary: a temporary folder filled
// from the repository's data/, with drop files and a configuration added;
// and the two looks at a file the end-to-end tests share (its bytes, its inode).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace galeview::testing {

// A file's bytes as they are; empty when it cannot be read.
inline std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The inode a name stands for (0 when nothing is there): a drop file written
// back whole is a new file in the old one's place, one rewritten in place or
// left alone keeps its inode.
inline ino_t InodeOf(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class DoorDir {
public:
    explicit DoorDir(const std::string& name) {
        path_ = std::filesystem::temp_directory_path() / ("galeview-e2e-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::copy(GALEVIEW_DATA_DIR, path_, std::filesystem::copy_options::recursive);
    }
    ~DoorDir() { std::filesystem::remove_all(path_); }
    DoorDir(const DoorDir&) = delete;
    DoorDir& operator=(const DoorDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const { return FileBytes(path_ / name); }
    // A door configuration file naming the drop file.
    void configure(const std::string& dropFile) const {
        write("door.cfg", dropFile + "\r\nHarbor Lights\r\nAnn\r\nOakes\r\n");
    }
    void copyFixture(const std::string& fixture, const std::string& as) const {
        std::filesystem::copy_file(std::filesystem::path(GALEVIEW_FIXTURES) / fixture, path_ / as,
                                   std::filesystem::copy_options::overwrite_existing);
    }

private:
    std::filesystem::path path_;
};

}  // namespace galeview::testing

/*
 * Opens a path without blocking, checks the open descriptor for a plain file, and only then wraps
 * it in a stdio stream. Each outcome travels as a ReadableFile: a success holds the stream and its
 * size, a failure holds no stream but an errno value and a phrase. Show names are resolved first
 * and then take the same route, and OpenDataFile reduces the result to a bare stream or null with
 * errno.
 */
#include "platform/open_for_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files.h"

namespace platform {
namespace {

const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a plain file";
}

}  // namespace

ReadableFile::ReadableFile(ReadableFile&& other) noexcept {
    *this = std::move(other);
}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    // Without this test a self-move would close the very stream it is meant to keep.
    if (this != &other) {
        Close();
        // The source is left with no stream, so its destructor cannot close the one that moved
        // here.
        file_ = std::exchange(other.file_, nullptr);
        path_ = std::move(other.path_);
        reason_ = std::move(other.reason_);
        error_ = other.error_;
        size_ = other.size_;
    }
    return *this;
}

void ReadableFile::Close() {
    if (file_ != nullptr)
        std::fclose(file_);
    // Cleared so that a later Close, the destructor's included, does not close the stream twice.
    file_ = nullptr;
}

ReadableFile OpenForReading(const std::string& path) {
    ReadableFile r;
    r.path_ = path;
    auto fail = [&r](int error, const std::string& reason) {
        r.error_ = error;
        r.reason_ = reason;
        return std::move(r);
    };
    if (path.empty())
        return fail(ENOENT, std::strerror(ENOENT));
    // Without waiting: opening a pipe for reading would wait for a writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(errno, std::strerror(errno));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(fd);
        return fail(error, std::strerror(error));
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR, "a folder, not a file");
        return fail(EINVAL, std::string(KindOf(st.st_mode)) + ", not a file");
    }
    // Non-blocking mode was wanted only for the open itself; the reads that follow use an ordinary
    // descriptor.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // On success the stream owns the descriptor and fclose closes both; only the failure branch
    // still has to close it by hand.
    r.file_ = fdopen(fd, "rb");
    if (r.file_ == nullptr) {
        const int error = errno;
        close(fd);
        return fail(error, std::strerror(error));
    }
    r.size_ = static_cast<int64_t>(st.st_size);
    return r;
}

ReadableFile OpenDataFileForReading(const char* showPath) {
    ReadableFile r = OpenForReading(LookUpDataPath(showPath));
    if (r.error_ == ENOENT && IsDataName(showPath) && DataFolderFromEnvironment())
        r.reason_ += " (in the data folder $LOCKSTEP_DATA names)";
    return r;
}

std::FILE* OpenDataFile(const char* showPath, const char* mode) {
    (void)mode;
    ReadableFile file = OpenDataFileForReading(showPath);
    if (!file) {
        errno = file.Error();
        return nullptr;
    }
    return file.Release();
}

}  // namespace platform

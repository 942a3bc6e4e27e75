/*
 * Writes a file under its final name plus ".part" and renames it only when it is complete, so a
 * half-written file does not appear under the final name. Create opens the temporary file, Write
 * adds to it, and Commit closes and renames it; Discard removes it instead. While it exists, its
 * slot registers it for removal on a signal.
 */
#include "driver/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "driver/interrupt.h"

namespace {

// Created only where nothing has the name, and never through a link; read
// and write, since a container may read back what it wrote (an index moved
// to the front).
constexpr int kCreateFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

// Reads errno, so it must come right after the call that failed.
std::string Reason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

// Empty when the name is free or belongs to an ordinary file, which Commit will replace. lstat
// looks at a link itself, not at its target.
std::string FinalNameProblem(const std::string& finalPath) {
    struct stat st {};
    if (lstat(finalPath.c_str(), &st) != 0)
        return errno == ENOENT ? std::string() : Reason("cannot be looked at");
    if (S_ISDIR(st.st_mode))
        return "is a folder; the file would need its name";
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link; nothing is written through it or in its place";
    if (!S_ISREG(st.st_mode))
        return "is not an ordinary file; nothing is written in its place";
    return {};
}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
    if (this != &other) {
        Discard();
        Take(&other);
    }
    return *this;
}

// Leaves the other object with no descriptor, name or slot, so that only one of them closes and
// removes the file.
void OutputFile::Take(OutputFile* other) {
    final_ = std::move(other->final_);
    temporary_ = std::move(other->temporary_);
    other->temporary_.clear();
    fd_ = std::exchange(other->fd_, -1);
    writeErrno_ = std::exchange(other->writeErrno_, 0);
    slot_ = std::exchange(other->slot_, -1);
}

bool OutputFile::Create(const std::string& finalPath, const char* writer, std::string* error) {
    Discard();
    if (std::string problem = FinalNameProblem(finalPath); !problem.empty()) {
        *error = problem;
        return false;
    }
    const std::string temporary = finalPath + ".part";
    fd_ = open(temporary.c_str(), kCreateFlags, 0666);
    if (fd_ < 0) {
        *error = errno == EEXIST ? "another " + std::string(writer) + " is writing " + finalPath +
                                       " (" + temporary + " exists)"
                                 : Reason("cannot create " + temporary);
        return false;
    }
    final_ = finalPath;
    temporary_ = temporary;
    // Registered only once the file is ours, so that a signal does not remove another writer's.
    slot_ = RemoveOnSignal(temporary_);
    return true;
}

// The kernel may take only part of the data, so the rest is offered again. The first error is kept
// and makes later calls fail too.
bool OutputFile::Write(const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0 && writeErrno_ == 0) {
        const ssize_t n = write(fd_, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno; EIO stands in for it.
            writeErrno_ = n < 0 ? errno : EIO;
            break;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return writeErrno_ == 0;
}

bool OutputFile::CloseFile() {
    if (fd_ < 0)
        return true;
    int failure = writeErrno_;
    // Data the kernel still holds can fail on its way to the disk (a quota
    // over NFS, a disk error): only after this is the file complete.
    if (failure == 0 && fsync(fd_) != 0 && errno != EINVAL)
        failure = errno;
    if (close(fd_) != 0 && failure == 0)
        failure = errno;
    fd_ = -1;
    writeErrno_ = 0;
    // Hands the first failure to the caller's Reason, whatever close did to errno.
    errno = failure;
    return failure == 0;
}

bool OutputFile::Commit(std::string* error) {
    if (fd_ < 0) {
        *error = "the file is not open";
        return false;
    }
    if (!CloseFile()) {
        *error = Reason("cannot write " + temporary_);
        Discard();
        return false;
    }
    // Something may have taken the name while the file was written.
    if (std::string problem = FinalNameProblem(final_); !problem.empty()) {
        *error = problem;
        Discard();
        return false;
    }
    if (std::rename(temporary_.c_str(), final_.c_str()) != 0) {
        *error = Reason("cannot rename " + temporary_ + " to " + final_);
        Discard();
        return false;
    }
    // Comes after the rename: released earlier, a signal in between would leave the temporary file
    // behind.
    KeepOnSignal(slot_);
    slot_ = -1;
    temporary_.clear();
    return true;
}

void OutputFile::Discard() {
    // Kept so that cleaning up does not hide the error that led here.
    const int saved = errno;
    CloseFile();
    if (!temporary_.empty())
        unlink(temporary_.c_str());
    KeepOnSignal(slot_);
    slot_ = -1;
    temporary_.clear();
    errno = saved;
}

// Finds out whether files can be made in the folder by making one and removing it; an empty result
// means yes.
std::string ProbeFolder(const std::string& folder) {
    const std::string name = ".lockstep-probe";
    const std::string probe = (std::filesystem::path(folder) / name).string();
    const int fd = open(probe.c_str(), kCreateFlags, 0600);
    if (fd < 0)
        return Reason("cannot create " + name);
    const int slot = RemoveOnSignal(probe);
    close(fd);
    unlink(probe.c_str());
    KeepOnSignal(slot);
    return {};
}

// Every file the show reads is opened here, so that a file it cannot read is
// said with its real cause: missing, a folder where the file should be, a loop
// of symbolic links, no permission, or something that is not a plain file (a
// pipe or a device, which would hang or never end). The file is opened without
// waiting and examined as opened, so that what was examined is what is read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

namespace platform {

class ReadableFile {
  public:
    ReadableFile() = default;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ~ReadableFile() { Close(); }

    explicit operator bool() const { return file_ != nullptr; }
    std::FILE* get() const { return file_; }
    // Hands the open file to the caller, who closes it.
    std::FILE* Release() { return std::exchange(file_, nullptr); }
    void Close();

    // The resolved path that was opened, as a message names it.
    const std::string& Path() const { return path_; }
    // Why the file is not open (a phrase that follows "cannot be opened: ").
    const std::string& Reason() const { return reason_; }
    // The errno of the failure: ENOENT, EISDIR, ELOOP, EACCES, ... or 0.
    int Error() const { return error_; }
    // The file's size in bytes as it was opened.
    int64_t Size() const { return size_; }

  private:
    friend ReadableFile OpenForReading(const std::string& path);
    friend ReadableFile OpenDataFileForReading(const char* showPath);
    std::FILE* file_ = nullptr;
    std::string path_;
    std::string reason_;
    int error_ = 0;
    int64_t size_ = 0;
};

// A file-system path, opened for reading in binary.
ReadableFile OpenForReading(const std::string& path);
// A show file name ("data\textures\a.jpg"), resolved as LookUpDataPath does; a
// missing file under a data folder that $LOCKSTEP_DATA named says so.
ReadableFile OpenDataFileForReading(const char* showPath);

// The resolved path opened for reading (OpenDataFileForReading); null with
// errno set to the cause when it cannot be read. The mode is the reading one
// the caller would give fopen ("rb", "rt"): both read the same on this system.
std::FILE* OpenDataFile(const char* showPath, const char* mode);

}  // namespace platform

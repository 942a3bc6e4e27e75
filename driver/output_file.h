// A file the program writes (a still, a recording, the bench's figures): made
// under a temporary name beside its final one, created exclusively and without
// following a link (so neither a file another run is writing nor a link someone
// planted is ever written through), and renamed to its final name only once it
// is complete. Until then the final name keeps whatever it held.
//
// Every failure comes back as one reason, strerror of the call that failed.
// While the temporary file exists its name is known to the signal handler
// (interrupt.h), which removes it should the program have to end at once.
#pragma once

#include <cstddef>
#include <string>

// Why finalPath cannot be a file this program makes: a folder, a link or a
// device already has the name. Empty when it is free or an ordinary file
// (which the rename replaces).
std::string FinalNameProblem(const std::string& finalPath);

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // The file goes with the record that holds it; the one moved from has none.
    OutputFile(OutputFile&& other) noexcept { Take(&other); }
    OutputFile& operator=(OutputFile&& other) noexcept;
    ~OutputFile() { Discard(); }

    // Checks the final name and creates finalPath + ".part"; false with the
    // reason, and nothing made. writer names what writes such files, for the
    // reason given when the temporary name is taken ("another recording is
    // writing show.mp4 (show.mp4.part exists)").
    bool Create(const std::string& finalPath, const char* writer, std::string* error);
    // The open file, for a writer that places its own bytes (pwrite).
    int Descriptor() const { return fd_; }
    // Appends bytes; false once a write failed (the first failure is kept for
    // the reason Commit gives).
    bool Write(const void* data, size_t size);
    // Flushes and closes the file and renames it to the final name; on any
    // failure the temporary file is removed and false returned with the reason.
    bool Commit(std::string* error);
    // Closes the file and removes it.
    void Discard();

    bool WriteFailed() const { return writeErrno_ != 0; }
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& TemporaryPath() const { return temporary_; }
    const std::string& FinalPath() const { return final_; }

  private:
    // Closes the file; false with errno set when a write failed, or fails now
    // on its way to the disk.
    bool CloseFile();
    void Take(OutputFile* other);

    std::string final_;
    std::string temporary_;
    int fd_ = -1;
    int writeErrno_ = 0;
    int slot_ = -1;  // its place among the names the signal handler removes
};

// A file created exclusively without following a link, then removed: whether
// folder takes new files, found before any work is done. Empty, or the reason.
std::string ProbeFolder(const std::string& folder);

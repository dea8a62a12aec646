#include "results_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "encoding.h"

namespace ctg {

int FileLayer::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int FileLayer::Fstat(int fd, struct stat* status) { return ::fstat(fd, status); }
int FileLayer::Flock(int fd, int operation) { return ::flock(fd, operation); }
int FileLayer::GetFlags(int fd) { return ::fcntl(fd, F_GETFL); }
int FileLayer::SetFlags(int fd, int flags) { return ::fcntl(fd, F_SETFL, flags); }
int FileLayer::Ftruncate(int fd, off_t length) { return ::ftruncate(fd, length); }
ssize_t FileLayer::Write(int fd, const void* data, std::size_t size) { return ::write(fd, data, size); }
int FileLayer::Close(int fd) { return ::close(fd); }

FileLayer& SystemFileLayer() {
    static FileLayer layer;
    return layer;
}

InOutError FileError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        // With O_CREAT a missing file is created, so ENOENT means a folder on
        // the path is missing.
        return InOutError(3, "Invalid filename");
    case EMFILE:
    case ENFILE:
        return InOutError(4, "Too many open files");
    case EACCES:
    case EPERM:
    case EROFS:
        return InOutError(5, "File access denied");
    default:
        return InOutError(error, "I/O error " + std::to_string(error));
    }
}

namespace {

// Keeps SIGPIPE from ending the program while the file is written: a FIFO
// whose reader goes away makes write fail with EPIPE, which is reported like
// any other error. The signal is blocked for the calling thread only, and one
// raised meanwhile is taken back before the old mask returns.
class SigpipeBlock {
public:
    SigpipeBlock() {
        sigemptyset(&pipeOnly_);
        sigaddset(&pipeOnly_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        blocked_ = pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previous_) == 0;
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;
    ~SigpipeBlock() {
        if (!blocked_) return;
        sigset_t pending;
        sigemptyset(&pending);
        if (!wasPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec now{};
            sigtimedwait(&pipeOnly_, nullptr, &now);
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

private:
    sigset_t pipeOnly_;
    sigset_t previous_;
    bool wasPending_ = false;
    bool blocked_ = false;
};

// The results file while WriteResultsFile runs: the descriptor and the output
// held back in the buffer. The descriptor is closed on every way out.
class ResultsFile {
public:
    explicit ResultsFile(FileLayer& layer)
        : layer_(layer), buffer_(std::make_unique<char[]>(kResultsFileBufferSize)) {}
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;
    ~ResultsFile() {
        if (fd_ >= 0) layer_.Close(fd_);
    }

    // Opens without O_TRUNC and empties the file only once it is locked, so a
    // file that another process holds keeps its old content.
    void Open(const std::string& path) {
        fd_ = layer_.Open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd_ < 0) Fail();
        struct stat status {};
        if (layer_.Fstat(fd_, &status) != 0) Fail();
        if (layer_.Flock(fd_, LOCK_EX | LOCK_NB) != 0) Fail();
        const int flags = layer_.GetFlags(fd_);
        if (flags < 0) Fail();
        if (layer_.SetFlags(fd_, flags & ~O_NONBLOCK) != 0) Fail();
        // A device or a FIFO has no content to empty (ftruncate would refuse it).
        if (S_ISREG(status.st_mode) && layer_.Ftruncate(fd_, 0) != 0) Fail();
    }

    void Put(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t room = kResultsFileBufferSize - used_;
            const std::size_t chunk = bytes.size() < room ? bytes.size() : room;
            std::memcpy(buffer_.get() + used_, bytes.data(), chunk);
            used_ += chunk;
            bytes.remove_prefix(chunk);
            if (used_ == kResultsFileBufferSize) Flush();
        }
    }

    // Writes out what is held back, then closes.
    void Finish() {
        Flush();
        const int fd = fd_;
        fd_ = -1;
        // Linux releases the descriptor even when close reports an error, so
        // it is never closed twice.
        if (layer_.Close(fd) != 0) throw FileError(errno);
    }

private:
    void Flush() {
        std::size_t done = 0;
        while (done < used_) {
            const ssize_t written = layer_.Write(fd_, buffer_.get() + done, used_ - done);
            if (written < 0) {
                if (errno == EINTR) continue;  // interrupted before anything was written
                Fail();
            }
            if (written == 0) Fail(EIO);  // a device that takes nothing and reports nothing
            done += static_cast<std::size_t>(written);  // a short write goes on with the rest
        }
        used_ = 0;
    }

    [[noreturn]] void Fail() { Fail(errno); }

    [[noreturn]] void Fail(int error) {
        if (fd_ >= 0) {
            layer_.Close(fd_);
            fd_ = -1;
        }
        throw FileError(error);
    }

    FileLayer& layer_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    int fd_ = -1;
};

}  // namespace

void WriteResultsFile(std::string_view name, const ReportPanels& panels, FileLayer& layer) {
    // Checked on the Windows-1251 name, one byte per character, before
    // anything is opened.
    if (name.size() > kMaxResultsFileNameLength)
        throw InOutError(ENAMETOOLONG, "File name is longer than 259 characters");
    if (name.find('\0') != std::string_view::npos)
        throw InOutError(EINVAL, "File name contains a NUL character");
    const std::string path = Cp1251ToUtf8(name);

    const SigpipeBlock noSigpipe;
    ResultsFile file(layer);
    file.Open(path);
    file.Put(panels.memo1.Text());
    file.Put("\r\n");
    file.Put(panels.memo2.Text());
    file.Put("\r\n");
    file.Put(panels.memo3.Text());
    file.Put("\r\n");
    file.Finish();
}

void WriteResultsFile(std::string_view name, const ReportPanels& panels) {
    WriteResultsFile(name, panels, SystemFileLayer());
}

}  // namespace ctg

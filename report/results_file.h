// The file layer under WriteResultsFile (report.h), open to tests.
//
// WriteResultsFile goes through a FileLayer: a thin table of the POSIX calls it
// makes, each returning what the call returns and leaving errno as the call
// leaves it. The default layer calls the system; a test derives from it and
// overrides one call to inject a fault at an exact step.
//
// The steps, each checked, and the exception of a failed one:
//   1. open  O_WRONLY|O_CREAT|O_NONBLOCK (mode 0666 less the umask), no O_TRUNC,
//      so a file that cannot be locked keeps its old content;
//      fstat; flock LOCK_EX|LOCK_NB (other processes that lock it fail, readers
//      that do not lock can still read); O_NONBLOCK cleared again;
//      ftruncate to 0 when it is a regular file (devices and FIFOs are written
//      as they are; O_NONBLOCK keeps a FIFO without a reader from blocking the
//      open, which then fails with ENXIO);
//   2. Memo1's text and CR LF into the buffer;
//   3. the same for Memo2;   4. the same for Memo3;
//   5. the buffer written out, then close.
// Output goes through a 64 KiB buffer, so a device failure shows up at the step
// during which the buffer was actually written out. On a failure the file is
// closed (a second failure of that close is not reported) and InOutError is
// thrown; nothing is retried. SIGPIPE is held off meanwhile, so a FIFO that
// loses its reader gives EPIPE (32) rather than ending the program.
//
// Error codes (errno) and messages:
//   ENOENT, ENOTDIR          3 "Invalid filename"     (a folder on the path is missing)
//   EMFILE, ENFILE           4 "Too many open files"
//   EACCES, EPERM, EROFS     5 "File access denied"
//   any other errno          errno, "I/O error <errno>"  (EWOULDBLOCK 11: locked
//                            by another process; ENOSPC 28; EISDIR 21; ENXIO 6)
// A name longer than 259 characters, or holding a NUL character, fails before
// anything is opened (ENAMETOOLONG 36 or EINVAL 22, with a message naming the
// cause).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "failure.h"
#include "report.h"

namespace ctg {

inline constexpr std::size_t kMaxResultsFileNameLength = 259;
inline constexpr std::size_t kResultsFileBufferSize = 64 * 1024;

class FileLayer {
public:
    virtual ~FileLayer() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual int Fstat(int fd, struct stat* status);
    virtual int Flock(int fd, int operation);
    virtual int GetFlags(int fd);              // fcntl F_GETFL
    virtual int SetFlags(int fd, int flags);   // fcntl F_SETFL
    virtual int Ftruncate(int fd, off_t length);
    virtual ssize_t Write(int fd, const void* data, std::size_t size);
    virtual int Close(int fd);
};

// The layer that calls the system.
FileLayer& SystemFileLayer();

// The exception for a failed call with error code `error` (an errno value).
InOutError FileError(int error);

// WriteResultsFile over the given layer; the name is Windows-1251 and is
// converted to UTF-8 for the file system.
void WriteResultsFile(std::string_view name, const ReportPanels& panels, FileLayer& layer);

}  // namespace ctg

// Mapping system error numbers to the operator's input/output messages.
#include "files/io_error.h"

#include "model/error.h"

#include <cerrno>
#include <sys/stat.h>

namespace korvex {

namespace {

bool folderOfPathExists(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return true; // the current folder
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::string ioErrorMessage(int err, const std::string& path) {
    switch (err) {
    case ENOENT:
        return folderOfPathExists(path) ? kFileNotFound : kInvalidFilename;
    case ENOTDIR:
    case ENAMETOOLONG:
        return kInvalidFilename;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR: // a folder cannot be opened as a file, as on systems that say so
        return kAccessDenied;
    case EMFILE:
    case ENFILE:
        return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT:
        return kDiskFull;
    default: {
        // "%3.3d": at least three digits, zero padded.
        std::string digits = std::to_string(err);
        if (digits.size() < 3)
            digits.insert(0, 3 - digits.size(), '0');
        return "Unknown Run-Time error : " + digits;
    }
    }
}

std::string ioErrorDetail(int err, const std::string& path) {
    switch (err) {
    case EISDIR:
        return "Is a folder, not a file";
    case EFBIG:
        return "Too large for the system's file-size limit";
    case EBADF: // standard output closed by whoever started the program (">&-")
        return "Not open";
    default:
        return ioErrorMessage(err, path);
    }
}

void throwIoError(int err, const std::string& path) {
    throw Error(ioErrorMessage(err, path), ioErrorDetail(err, path));
}

} // namespace korvex

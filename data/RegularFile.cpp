/*
 * Opens a read-only file so that a name which is not a plain file is refused rather than waited
 * on. On Unix the descriptor is opened non-blocking, checked with fstat, switched back to blocking
 * and handed to the QFile, which closes it from then on. Elsewhere QFileInfo checks the kind
 * before an ordinary open.
 */
#include "data/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace corvane {

#ifdef Q_OS_UNIX

namespace {

// Turns a stat mode that is not a plain file into the reason shown to the user, falling back to a
// general text.
QString whatItIs(mode_t mode)
{
    if (S_ISDIR(mode)) return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode)) return QStringLiteral("it is a pipe, not a file");
    if (S_ISSOCK(mode)) return QStringLiteral("it is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a plain file");
}

} // namespace

OpenResult openRegularFile(QFile& file, QString* error)
{
    const QByteArray path = QFile::encodeName(file.fileName());
    // Without O_NONBLOCK, opening a pipe waits for a writer; a plain file does not care.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return OpenResult::Missing;
    }
    // Zeroed so that a failed fstat leaves mode 0, which no S_IS test accepts and whatItIs reports
    // as not a plain file.
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (error) *error = whatItIs(info.st_mode);
        ::close(fd);
        return OpenResult::NotAFile;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // Reads through the QFile should block as on any plain file. If F_GETFL fails, the flag is
    // left set.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (error) *error = file.errorString();
        ::close(fd);
        return OpenResult::Missing;
    }
    return OpenResult::Opened;
}

#else

OpenResult openRegularFile(QFile& file, QString* error)
{
    const QFileInfo info(file.fileName());
    // A name that does not exist passes this test; the open below then fails and returns Missing.
    if (info.exists() && !info.isFile()) {
        if (error)
            *error = info.isDir() ? QStringLiteral("it is a folder, not a file")
                                  : QStringLiteral("it is not a plain file");
        return OpenResult::NotAFile;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = file.errorString();
        return OpenResult::Missing;
    }
    return OpenResult::Opened;
}

#endif

} // namespace corvane

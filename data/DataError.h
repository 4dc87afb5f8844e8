#pragma once

#include <QString>
#include <stdexcept>

namespace corvane {

// A failure of the data layer (or of a file the program reads). It carries the message the user
// sees; whoever runs a command shows it and the command stops where it failed.
class DataError : public std::runtime_error
{
public:
    explicit DataError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A failure because another program holds a lock on the database file (it is saving, or keeps
// a transaction open): the same work may succeed once the lock is gone.
class LockedError : public DataError
{
public:
    using DataError::DataError;
};

// A save refused because another program changed the row since this one read it. The view has
// read the row again and stays in editing with the values typed here, so saving again
// overwrites the other program's change on purpose.
class RowChangedError : public DataError
{
public:
    using DataError::DataError;
};

// A save refused because another program deleted the row since this one read it.
class RowGoneError : public RowChangedError
{
public:
    using RowChangedError::RowChangedError;
};

// A silent stop: a before-hook that refuses an operation throws it, and the command ends without
// a message (the delete of a layout row, for example).
class Abort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

} // namespace corvane

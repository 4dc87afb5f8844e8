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

// A silent stop: a before-hook that refuses an operation throws it, and the command ends without
// a message (the delete of a layout row, for example).
class Abort : public std::exception
{
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

} // namespace corvane

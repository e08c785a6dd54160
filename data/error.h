#pragma once

#include <QString>

#include <stdexcept>

namespace verdanth {

// The one failure type of the program: every action that fails raises it with a message fit
// to show the user as it stands.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}

    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

} // namespace verdanth

// Text met on the desktop, treated as untrusted: the selection may hold any
// number of any bytes. Only a short, readable text is looked up; anything
// else gets a line saying why, and nothing is decoded past the limit.
#pragma once

#include <QByteArray>
#include <QString>

namespace popup {

// The longest text looked up, in characters: a few words.
constexpr int kLongestText = 200;

struct Taken {
    QString text;
    QString problem; // why the text is not looked up; empty when it is
};

// Checks text already decoded.
Taken checkText(const QString& text);
// Decodes UTF-8 from outside; bytes that are not UTF-8 are a problem.
Taken takeUtf8(const QByteArray& bytes);

} // namespace popup

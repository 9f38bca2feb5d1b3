// The names the resident instance is reached by on the session bus, and how
// long a command waits for it.
#pragma once

#include <QString>

namespace popup {

inline const QString kService = QStringLiteral("io.github.sarvelik.Bak");
inline const QString kPath = QStringLiteral("/io/github/sarvelik/Bak");
inline const QString kInterface = QStringLiteral("io.github.sarvelik.Bak");

// A resident that answers takes a few milliseconds; one that takes longer is
// stuck or gone, and a new one is started in its place.
constexpr int kCallTimeoutMs = 300;

} // namespace popup

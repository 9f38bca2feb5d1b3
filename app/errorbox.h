// The error box: every error that escapes a handler is shown here, captioned
// with the application title, with the stop icon and a single OK button.
// While it shows, the program's other windows take no input.
#pragma once

#include <QString>

namespace app {

// The message as the box shows it: a full stop is added when the last
// character's code is greater than that of ".".
QString errorBoxText(const QString& message);

void showErrorBox(const QString& message);

} // namespace app

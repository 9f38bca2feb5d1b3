// sarvelik-bak's --popup: the pop-up for a word or the selection, shown by
// the resident instance (popup/command.h).
//
//   sarvelik-bak --popup [--file FILE] [WORD...]
//   sarvelik-bak --popup --resident [--idle SECONDS] [--file FILE] [WORD...]
//   sarvelik-bak --popup --activated [--idle SECONDS] [--file FILE]
//
// The second form is the resident instance itself as the command starts it;
// the third is how D-Bus activation starts it, for the desktop entry, and
// shows nothing until it is called.
#pragma once

#include <QString>
#include <optional>

namespace tools {

// Nothing when the arguments do not ask for the pop-up; else the exit
// status. defaultTable gives the word table when --file names none; it is
// called with a QCoreApplication present.
std::optional<int> runPopupOption(int& argc, char** argv, QString (*defaultTable)());

} // namespace tools

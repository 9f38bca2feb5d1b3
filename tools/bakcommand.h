// sarvelik-bak: looks words up as a reader meets them, from the command line
// or standard input, and prints the entries found, as text or JSON Lines.
#pragma once

#include <QByteArrayList>
#include <QIODevice>
#include <QString>

namespace tools {

// Runs the command on its raw arguments (the program's name first), so that
// an argument that is not UTF-8 is told as such. defaultTable is the word
// table used without --file. Gives the exit status: 0 when every look-up
// found something other than suggestions, 1 when some did not, 2 on wrong
// usage or an unusable table.
int runBakCommand(const QByteArrayList& arguments, QIODevice& in, QIODevice& out, QIODevice& err,
                  const QString& defaultTable);

} // namespace tools

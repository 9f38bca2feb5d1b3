// The command table of a window: menu entries that are never displayed and
// act only through their shortcut keys.
//
// A shortcut is kept as its stored value: the key code plus 0x2000 for
// Shift, 0x4000 for Ctrl and 0x8000 for Alt (F1 = 112 ... F12 = 123, letters
// and digits their ASCII capitals; Ctrl+J = 16458). It fires only with
// exactly those modifiers held, only while its window is the active window
// and enabled, and runs its handler inside the guard. Whether an entry is
// marked visible changes nothing: no entry is ever shown.
#pragma once

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QShortcut;
class QWidget;

namespace kit {

enum StoredShortcutFlag : int { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000 };

// The key a stored shortcut value stands for; throws std::invalid_argument
// for a key code the program has no use for.
QKeySequence storedShortcutToKey(int stored);

struct Command {
    QString name;
    QString caption;
    int shortcut = 0; // stored value; 0 for none
    std::function<void()> onClick;
    bool visible = true;
};

struct CommandMenu {
    QString name;
    QString caption;
    bool visible = true;
    std::vector<Command> items;
};

class CommandTable : public QObject {
    Q_OBJECT
public:
    CommandTable(QWidget* window, std::vector<CommandMenu> menus, const QString& name = {});

    const std::vector<CommandMenu>& menus() const { return menus_; }
    // Runs a command's handler as its shortcut would; false if there is none
    // of that name.
    bool trigger(const QString& commandName);

private:
    std::vector<CommandMenu> menus_;
};

} // namespace kit

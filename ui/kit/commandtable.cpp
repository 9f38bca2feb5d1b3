#include "commandtable.h"

#include "guard.h"

#include <QShortcut>
#include <QWidget>
#include <stdexcept>
#include <string>

namespace kit {
namespace {

int keyFromCode(int code) {
    if (code >= 0x70 && code <= 0x87) // F1 .. F24
        return Qt::Key_F1 + (code - 0x70);
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9'))
        return code; // Qt's key codes for these are their ASCII capitals
    switch (code) {
    case 0x08:
        return Qt::Key_Backspace;
    case 0x09:
        return Qt::Key_Tab;
    case 0x0D:
        return Qt::Key_Return;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x20:
        return Qt::Key_Space;
    case 0x21:
        return Qt::Key_PageUp;
    case 0x22:
        return Qt::Key_PageDown;
    case 0x23:
        return Qt::Key_End;
    case 0x24:
        return Qt::Key_Home;
    case 0x25:
        return Qt::Key_Left;
    case 0x26:
        return Qt::Key_Up;
    case 0x27:
        return Qt::Key_Right;
    case 0x28:
        return Qt::Key_Down;
    case 0x2D:
        return Qt::Key_Insert;
    case 0x2E:
        return Qt::Key_Delete;
    default:
        return 0;
    }
}

} // namespace

QKeySequence storedShortcutToKey(int stored) {
    const int key = keyFromCode(stored & 0xFF);
    if (key == 0 || (stored & ~(0xFF | scShift | scCtrl | scAlt)) != 0)
        throw std::invalid_argument("Invalid shortcut value " + std::to_string(stored));
    Qt::KeyboardModifiers modifiers;
    if (stored & scShift)
        modifiers |= Qt::ShiftModifier;
    if (stored & scCtrl)
        modifiers |= Qt::ControlModifier;
    if (stored & scAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(key)));
}

CommandTable::CommandTable(QWidget* window, std::vector<CommandMenu> menus, const QString& name)
    : QObject(window), menus_(std::move(menus)) {
    setObjectName(name);
    // The toolkit's window shortcuts already fire only in the active, enabled
    // window and compare the modifiers exactly.
    for (const CommandMenu& menu : menus_) {
        for (const Command& command : menu.items) {
            if (command.shortcut == 0)
                continue;
            auto* shortcut = new QShortcut(storedShortcutToKey(command.shortcut), window);
            shortcut->setContext(Qt::WindowShortcut);
            shortcut->setObjectName(command.name);
            const QString commandName = command.name;
            connect(shortcut, &QShortcut::activated, this,
                    [this, commandName] { trigger(commandName); });
        }
    }
}

bool CommandTable::trigger(const QString& commandName) {
    for (const CommandMenu& menu : menus_) {
        for (const Command& command : menu.items) {
            if (command.name == commandName) {
                if (command.onClick)
                    guard(command.onClick);
                return true;
            }
        }
    }
    return false;
}

} // namespace kit

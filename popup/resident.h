// The resident instance: one program per desktop session that keeps the
// word table open and hunspell loaded, so a pop-up after the first one costs
// a call on the session bus and a look-up. It owns the pop-up window, takes
// the text from the command (or the selection), and leaves after a while
// unused.
//
// On the bus it is io.github.sarvelik.Bak, taken with replacement allowed:
// a new instance replaces one that is stuck without that one's help, and
// the old one leaves when it wakes. It also answers the desktop's
// org.freedesktop.Application, so the desktop entry can start it by D-Bus
// activation.
#pragma once

#include "lookup/lookup.h"
#include "popup/text.h"

#include <QObject>
#include <QTimer>
#include <memory>

class Tbakis_form;
namespace store {
class Error;
}

namespace popup {

class Resident : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.sarvelik.Bak")
public:
    // table: the word table looked up when a call names none.
    Resident(const QString& table, int idleMs);
    ~Resident() override;

    // Takes the name on the session bus; false where there is no bus or
    // the name could not be had.
    bool takeName();
    // Loads hunspell now rather than at the first word that needs it.
    void warmUp();

    Tbakis_form& window() { return *window_; }

public slots:
    // Shows the entries for word, or, without one, for the selection; the
    // same text again closes the window. Returns why the table cannot be
    // used, or nothing.
    Q_SCRIPTABLE QString Look(const QString& table, bool hasWord, const QString& word);
    Q_SCRIPTABLE void Quit();

signals:
    // The window has been drawn with the entries for input.
    Q_SCRIPTABLE void Shown(const QString& input);

private slots:
    void nameLost(const QString& name);

private:
    friend class ApplicationAdaptor;
    // Throws store::Error where the table cannot be used.
    void open(const QString& table);
    static QString tableRefused(const store::Error& e);
    void lookUp(const QString& text);
    void show(const Taken& taken);
    void showWindow();
    void takeClipboardNow();
    static bool onWayland();
    void leaveIfUnused();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString table_;
    QString openTable_;
    std::unique_ptr<lookup::Lookup> lookup_;
    std::unique_ptr<Tbakis_form> window_;
    QTimer idle_;
    bool onBus_ = false;
    bool nameLost_ = false;
    bool clipboardWanted_ = false;
};

} // namespace popup

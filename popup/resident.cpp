#include "resident.h"

#include "popup/bus.h"
#include "popup/page.h"
#include "popup/placement.h"
#include "popup/selection.h"
#include "store/error.h"
#include "ui/popup/bakis_form.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QScreen>

namespace popup {

// What the desktop calls on an application started by D-Bus activation
// from its desktop entry: any of them shows the pop-up for the selection.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    explicit ApplicationAdaptor(Resident* resident)
        : QDBusAbstractAdaptor(resident), resident_(resident) {}

public slots:
    void Activate(const QVariantMap&) { resident_->Look(QString(), false, QString()); }
    void Open(const QStringList&, const QVariantMap&) { Activate({}); }
    void ActivateAction(const QString&, const QVariantList&, const QVariantMap&) { Activate({}); }

private:
    Resident* resident_;
};

Resident::Resident(const QString& table, int idleMs) : table_(table), window_(new Tbakis_form) {
    new ApplicationAdaptor(this);
    connect(window_.get(), &Tbakis_form::textTyped, this, &Resident::lookUp);
    connect(window_.get(), &Tbakis_form::painted, this,
            [this] { emit Shown(window_->shownInput()); });
    window_->installEventFilter(this);
    idle_.setSingleShot(true);
    idle_.setInterval(idleMs);
    connect(&idle_, &QTimer::timeout, this, &Resident::leaveIfUnused);
    idle_.start();
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &Resident::takeClipboardNow);
    // On the bus at once, without the name, so that the first pop-up is
    // told as drawn too.
    QDBusConnection bus = QDBusConnection::sessionBus();
    onBus_ = bus.isConnected() && bus.registerObject(kPath, this,
                                                     QDBusConnection::ExportScriptableSlots |
                                                         QDBusConnection::ExportScriptableSignals |
                                                         QDBusConnection::ExportAdaptors);
}

Resident::~Resident() = default;

// Without the name nothing can reach the instance again: it leaves with its
// window.
bool Resident::takeName() {
    nameLost_ = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!onBus_) {
        leaveIfUnused();
        return false;
    }
    bus.connect(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameLost"), this,
                SLOT(nameLost(QString)));
    const auto reply =
        bus.interface()->registerService(kService, QDBusConnectionInterface::ReplaceExistingService,
                                         QDBusConnectionInterface::AllowReplacement);
    nameLost_ = !reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered;
    leaveIfUnused();
    return !nameLost_;
}

void Resident::warmUp() {
    if (lookup_)
        lookup_->loadMorphology();
}

QString Resident::Look(const QString& table, bool hasWord, const QString& word) {
    idle_.start();
    try {
        open(table.isEmpty() ? table_ : table);
    } catch (const store::Error& e) {
        const QString message = tableRefused(e);
        window_->showPage({QString(), message, {}});
        showWindow();
        return message;
    }
    // The caller is answered at once and the look-up runs after: a command
    // waits only for the answer, and a long look-up must not look stuck.
    QTimer::singleShot(0, this, [this, hasWord, word] {
        const Taken taken = hasWord ? checkText(word) : takeSelection();
        if (taken.problem.isEmpty() && taken.text.isEmpty()) {
            window_->askForText(QStringLiteral("Seçili bir yazı yok."));
            clipboardWanted_ = onWayland();
            showWindow();
        } else if (taken.problem.isEmpty() && window_->isVisible() && !window_->askingForText() &&
                   window_->shownInput() == taken.text) {
            window_->close();
        } else {
            show(taken);
        }
    });
    return QString();
}

void Resident::open(const QString& table) {
    if (lookup_ && openTable_ == table)
        return;
    lookup_.reset();
    openTable_ = table;
    lookup_ = std::make_unique<lookup::Lookup>(table);
}

QString Resident::tableRefused(const store::Error& e) {
    return QStringLiteral("Sözlük kullanılamıyor:\n") + e.message();
}

void Resident::Quit() {
    window_->close();
    qApp->quit();
}

void Resident::lookUp(const QString& text) {
    show(checkText(text));
}

void Resident::show(const Taken& taken) {
    idle_.start();
    clipboardWanted_ = false;
    try {
        if (!taken.problem.isEmpty()) {
            window_->showPage({QString(), taken.problem, {}});
        } else {
            open(openTable_);
            window_->showPage(pageFor(lookup_->find(taken.text)));
        }
    } catch (const store::Error& e) {
        // A table damaged or taken away since it was opened: opened again
        // for the next text.
        window_->showPage({taken.text, tableRefused(e), {}});
        lookup_.reset();
    }
    showWindow();
}

// Under Wayland the clipboard is given to the focused window only: while the
// pop-up waits for typing it reads the clipboard once it has the focus, and
// again whenever the clipboard changes.
void Resident::takeClipboardNow() {
    if (!clipboardWanted_ || !window_->askingForText())
        return;
    const Taken taken = takeFrom(QClipboard::Clipboard);
    if (!taken.text.isEmpty() || !taken.problem.isEmpty())
        show(taken);
}

bool Resident::onWayland() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool Resident::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_.get()) {
        if (event->type() == QEvent::WindowActivate)
            takeClipboardNow();
        else if (event->type() == QEvent::Hide)
            leaveIfUnused();
    }
    return QObject::eventFilter(watched, event);
}

void Resident::showWindow() {
    Tbakis_form& w = *window_;
    const QPoint pointer = QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    w.adjustSize();
    w.resize(w.size().boundedTo(available.size()));
    w.move(placeNear(pointer, w.size(), available));
    w.show();
    w.raise();
    w.activateWindow();
}

void Resident::nameLost(const QString& name) {
    if (name != kService)
        return;
    // The new instance shows the pop-up now; this one's would only cover it.
    nameLost_ = true;
    window_->close();
    leaveIfUnused();
}

// Called when the idle time is up, the window hides or the name is lost:
// the instance leaves once the window is closed and it is unused or
// replaced.
void Resident::leaveIfUnused() {
    if (window_->isVisible())
        return;
    if (nameLost_ || !idle_.isActive())
        qApp->quit();
}

} // namespace popup

#include "resident.moc"

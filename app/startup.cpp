#include "startup.h"

#include "application.h"
#include "sessionend.h"
#include "store/datadir.h"
#include "store/search.h"
#include "ui/about/hakkinda_form.h"
#include "ui/entry/giris_form.h"
#include "ui/kit/guard.h"
#include "ui/main/ana_form.h"
#include "ui/search/ara_form.h"
#include "windowset.h"

#include <QTimer>

namespace app {
namespace {

// Once the main window has painted its first frame, the reads that grow
// with the table begin on worker threads (the count, the whole order, the
// folded meanings), so that start-up waits for none of them and a window
// opened a second later finds them done.
class AfterFirstFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && kit::Form::mainForm() &&
            static_cast<QWidget*>(watched)->window() == kit::Form::mainForm()) {
            QCoreApplication::instance()->removeEventFilter(this);
            QTimer::singleShot(0, [] { store::readAheadAfterStartUp(store::dataDirectory()); });
        }
        return false;
    }
};

} // namespace

int run(int& argc, char** argv, const std::function<void()>& started) {
    Application::followDesktopScale();
    Application application(argc, argv);
    WindowSet windows;
    try {
        windows.create(ana_form);
        windows.create(ara_form);
        windows.create(giris_form);
        windows.create(hakkinda_form);
    } catch (...) {
        // A window that cannot even be built from its description leaves
        // nothing to run.
        kit::reportCurrentException();
        return 1;
    }

    // Work that must be done while the windows still exist, before they are
    // destroyed, is added here with windows.atEnd().
    // A changed record of the entry window is posted, not lost with the view.
    windows.atEnd([] {
        if (giris_form)
            giris_form->ApplicationEnding();
    });

    // The end of the desktop session and the signals to end follow the same
    // rule, without the question when nobody may be there to answer it.
    SessionEnd sessionEnd([] { return giris_form ? giris_form->SessionEnding() : QString(); },
                          [] {
                              if (giris_form)
                                  giris_form->DropUnposted();
                          });
    sessionEnd.install(application);

    AfterFirstFrame afterFirstFrame;
    application.installEventFilter(&afterFirstFrame);
    if (started)
        QMetaObject::invokeMethod(&application, started, Qt::QueuedConnection);
    const int exitCode = windows.run();
    windows.end();
    return exitCode;
}

} // namespace app

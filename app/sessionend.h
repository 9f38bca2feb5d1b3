// The end of the desktop session (the session manager's commit request) and
// the signals that end a program (SIGTERM, SIGHUP) follow the program's own
// end rule: a changed, unposted record is posted first.
#pragma once

#include <QObject>
#include <functional>

class QGuiApplication;
class QSessionManager;
class QSocketNotifier;

namespace app {

class SessionEnd : public QObject {
    Q_OBJECT
public:
    // post: posts a changed record; returns the message of a refused post,
    // or "" when there was nothing to post or it was posted. A refused record
    // stays unposted. drop: lets a refused record go, so that the program
    // then ends without a question.
    SessionEnd(std::function<QString()> post, std::function<void()> drop,
               QObject* parent = nullptr);
    ~SessionEnd() override;

    // Answers the application's commit requests and watches the signals.
    void install(QGuiApplication& application);

    // The commit request: post. The session manager itself ends the program
    // when the session ends. A refused post: with leave to interact, the
    // error box says so and the log-out is cancelled (the record stays in
    // editing for the user to mend); without it, one line on standard error.
    void commitData(QSessionManager& manager);
    // The same with the manager's questions given (what commitData uses).
    void commit(const std::function<bool()>& allowsInteraction,
                const std::function<void()>& release, const std::function<void()>& cancel);

    // Catches SIGTERM and SIGHUP for the rest of this object's life. Their
    // handler only writes to a socket pair; the rest runs on this thread.
    void watchSignals();
    // A signal to end: post, then end the program. A refused post is one
    // line on standard error, and the record is let go.
    void endBySignal(int signal);

    // The line on standard error for a refused post.
    static QString refusedLine(const QString& occasion, const QString& message);
    // The error box's text for a refused post at the session's end.
    static QString refusedBoxText(const QString& message);

private:
    void readSignal();

    std::function<QString()> post_;
    std::function<void()> drop_;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace app

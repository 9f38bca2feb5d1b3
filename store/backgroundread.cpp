#include "backgroundread.h"

#include "engine.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>

namespace store {

struct BackgroundReadState {
    QString file;
    BackgroundRead::Job job;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable ended;
    std::atomic<bool> stopping{false};
    sqlite3* handle = nullptr; // while the worker's connection is open
    bool done = false;
    bool ok = false;
    QString error;

    void run();
    // Main thread only: asks the worker to stop and waits for it.
    void stop();
};

void BackgroundReadState::run() {
    std::optional<Connection> db;
    bool ran = false;
    QString failure;
    try {
        db.emplace(file, Connection::Mode::ReadOnly);
        {
            std::lock_guard lock(mutex);
            if (!stopping)
                handle = db->handle();
        }
        if (handle) {
            // Ends a statement begun after stop() too, which the engine's
            // interrupt would let run.
            sqlite3_progress_handler(
                handle, 1000,
                [](void* self) {
                    return static_cast<BackgroundReadState*>(self)->stopping.load() ? 1 : 0;
                },
                this);
            job(*db);
            ran = !stopping;
        }
    } catch (const std::exception& e) { // the engine's failure, or memory
        failure = QString::fromUtf8(e.what());
    }
    {
        std::lock_guard lock(mutex);
        handle = nullptr;
    }
    db.reset(); // closed before anyone is told it ended
    {
        std::lock_guard lock(mutex);
        done = true;
        ok = ran;
        error = failure;
    }
    ended.notify_all();
}

void BackgroundReadState::stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        if (handle)
            sqlite3_interrupt(handle); // a count checks it within its one step
    }
    if (thread.joinable())
        thread.join();
}

BackgroundRead::BackgroundRead(Database& db, Job job)
    : state_(std::make_shared<BackgroundReadState>()) {
    state_->file = db.filePath();
    state_->job = std::move(job);
    stamp_ = db.stamp();
    db.adoptRead(state_);
    state_->thread = std::thread([s = state_.get()] { s->run(); });
}

BackgroundRead::~BackgroundRead() {
    state_->stop();
}

bool BackgroundRead::finished() const {
    std::lock_guard lock(state_->mutex);
    return state_->done;
}

bool BackgroundRead::wait() {
    std::unique_lock lock(state_->mutex);
    state_->ended.wait(lock, [this] { return state_->done; });
    return state_->ok;
}

bool BackgroundRead::current(Connection& db) const {
    return db.stamp() == stamp_;
}

bool BackgroundRead::waitCurrent(Connection& db) {
    return current(db) && wait() && current(db);
}

QString BackgroundRead::error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
}

void stopBackgroundRead(BackgroundReadState& read) {
    read.stop();
}

} // namespace store

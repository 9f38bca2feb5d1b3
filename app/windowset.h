// The window set: the program's windows, each one program-wide instance
// reached by its name, built at start in a fixed order and kept to the end.
#pragma once

#include "ui/kit/form.h"

#include <functional>
#include <vector>

namespace app {

class WindowSet {
public:
    WindowSet() = default;
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;
    ~WindowSet();

    // Builds one window: constructs it hidden and makes it known by its
    // name, then lays it out and runs its creation handler, whose error is
    // shown in the error box without stopping start-up. The first window
    // built is the main window. An error while constructing a window (a
    // broken description) is not caught here.
    template <class T> void create(T*& name) {
        build([&name]() -> kit::Form* { return name = new T; }, [&name] { name = nullptr; });
    }
    void build(const std::function<kit::Form*()>& construct, std::function<void()> forget = {});

    kit::Form* mainForm() const { return windows_.empty() ? nullptr : windows_.front().form; }

    // Shows the main window and runs the event loop until the program is
    // asked to end; returns the loop's exit code.
    int run();

    // Adds a step run when the event loop has stopped, while every window
    // still exists, in the order added; each runs inside the guard.
    void atEnd(std::function<void()> step);

    // Runs the end steps, then destroys the windows, the last built first.
    void end();

private:
    void destroy();

    struct Window {
        kit::Form* form;
        std::function<void()> forget;
    };
    std::vector<Window> windows_;
    std::vector<std::function<void()>> endSteps_;
};

} // namespace app

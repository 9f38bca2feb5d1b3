// The program from start to end.
#pragma once

#include <functional>

namespace app {

// started, if given, runs once the event loop has begun, with every window
// built: a test's driver makes its changes there.
int run(int& argc, char** argv, const std::function<void()>& started = {});

} // namespace app

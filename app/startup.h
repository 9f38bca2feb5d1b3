// The program from start to end.
#pragma once

namespace app {

int run(int& argc, char** argv);

} // namespace app

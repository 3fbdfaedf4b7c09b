#include "cli/CommandLine.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

// The window's module lies beside the program file, the real one behind any symbolic link.
std::string windowModulePath()
{
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    const std::string program(self, size_t(length));
    return program.substr(0, program.rfind('/') + 1) + "tarviksurge-window.so";
}

} // namespace

int main(int argc, char **argv)
{
    // With a command, the command line, which opens no display and needs Qt Core only. Without
    // one, the window, from a module of its own: Qt's widget libraries, resolved as they are loaded,
    // take longer to load than most commands take to run.
    if (argc > 1)
        return runCommandLine(argc, argv);
    const std::string path = windowModulePath();
    void *module = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    using WindowMain = int (*)(int &, char **);
    const auto windowMain =
        module ? reinterpret_cast<WindowMain>(dlsym(module, "tarviksurgeWindowMain")) : nullptr;
    if (!windowMain) {
        const char *reason = dlerror();
        std::fprintf(stderr, "TarvikSurge: cannot load its window (%s): %s\n", path.c_str(),
                     reason ? reason : "the program's own path is unknown");
        return 1;
    }
    return windowMain(argc, argv);
}

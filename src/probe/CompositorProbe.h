#pragma once

#include "records/CompositorHelp.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <optional>

// What the compositor program on PATH accepts, read from its --help.
//
// gamescope's options changed from version to version (-F replaced -U in 3.12, --backend came in
// 3.14.18), and there is no reliable version option, so the option list that --help prints is what
// tells whether a line will start. In every version from 3.10 on, --help prints that list (on
// standard error) and exits 0 without needing a display; run in any other way, the program starts
// a compositor. So it is run with --help only, once per program file: the result is kept with the
// file's resolved path, size and modification time, and an unchanged file is not run again.

// The options and version in the text that --help printed: every option name at the start of a
// line ("  -F, --filter   upscaler filter"), and a version named in the lines before the usage
// line ("gamescope version 3.14.24"). Unknown when it lists no option.
CompositorHelp compositorHelpFromText(const QString &text);

// The program file's resolved path, size and modification time; null when it cannot be read.
ProgramStamp stampProgram(const QByteArray &path);

// Runs the program with the single argument --help, with standard input on /dev/null, standard
// output and error read together, the display variables (DISPLAY, WAYLAND_DISPLAY, WAYLAND_SOCKET)
// left out of `environment`, for at most `timeoutMs`. A run that fails to start, hangs, ends
// otherwise than with status 0 or lists no option gives an unknown list.
CompositorHelp readCompositorHelp(const QByteArray &program, const QByteArrayList &environment,
                                  int timeoutMs = 3000);

// The compositor as start-up and "Check again" find it.
struct CompositorFacts
{
    QString program;    // where the program was found on PATH; empty when it was not
    ProgramStamp stamp; // that file, resolved
    CompositorHelp help;
    bool helpRan = false;  // the help was read by running the program now, not taken from the cache
    bool script = false;   // the program file is a script ("#!"), a wrapper: its size and time stay
                           // when the build behind it changes, so a kept list is checked again
    bool mangoapp = false; // MangoHud's mangoapp is on PATH

    bool operator==(const CompositorFacts &) const = default;
};

// Whether MangoHud's mangoapp is on the PATH of `environment`.
bool mangoappOnPath(const QByteArrayList &environment);

// Looks the compositor and mangoapp up on the PATH of `environment`, and reads the compositor's
// options: from `cached` when it was read from the same file, else by running it (see
// readCompositorHelp). With `rereadUnknown`, a cached unknown list is read again. Touches no
// QObject; runs on any thread.
CompositorFacts probeCompositor(const QByteArrayList &environment,
                                const std::optional<CachedCompositorHelp> &cached,
                                bool rereadUnknown = false);

#include "probe/CompositorProbe.h"

#include "config/CompositorCheck.h"
#include "probe/ChildProcess.h"
#include "probe/HostEnvironment.h"

#include <QRegularExpression>
#include <QStringList>

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// "-F", "--filter", "--hdr-enabled": what an option name looks like in the list.
bool isOptionName(const QString &token)
{
    // A bare "-" or "--" is no longer than its own prefix and is rejected; "-F" has one character
    // left to test.
    const qsizetype start = token.startsWith(QLatin1String("--")) ? 2 : 1;
    if (!token.startsWith(QLatin1Char('-')) || token.size() <= start)
        return false;
    for (qsizetype i = start; i < token.size(); ++i) {
        const QChar c = token[i];
        // isLetterOrNumber also accepts letters outside ASCII, hence the bound of 128. A hyphen or
        // underscore may not come first, so "--hdr-enabled" passes and "---x" does not.
        const bool allowed = (c.isLetterOrNumber() && c.unicode() < 128) ||
                             (i > start && (c == QLatin1Char('-') || c == QLatin1Char('_')));
        if (!allowed)
            return false;
    }
    return true;
}

// Whether the file starts as a script does, with "#!".
bool isScript(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    char start[2] = {};
    const ssize_t got = ::read(fd, start, sizeof start);
    ::close(fd);
    return got == 2 && start[0] == '#' && start[1] == '!';
}

bool isDisplayVariable(const QByteArray &entry)
{
    // The "=" makes the whole name match: "DISPLAY_X=1" is kept.
    for (const char *name : {"DISPLAY=", "WAYLAND_DISPLAY=", "WAYLAND_SOCKET="}) {
        if (entry.startsWith(name))
            return true;
    }
    return false;
}

} // namespace

CompositorHelp compositorHelpFromText(const QString &text)
{
    // At least one dot is required: "version 3" gives nothing, "version v3.14.24" gives "3.14.24".
    static const QRegularExpression versionPattern(
        QStringLiteral("\\bversion\\s+v?([0-9]+(?:\\.[0-9]+)+[^\\s,;()]*)"),
        QRegularExpression::CaseInsensitiveOption);
    CompositorHelp help;
    bool beforeUsage = true;
    int linesBeforeUsage = 0;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.simplified();
        if (line.isEmpty())
            continue;
        if (beforeUsage) {
            // Blank lines are not counted. The sixth other line ends the search for a version even
            // when no usage line has come.
            if (line.startsWith(QLatin1String("usage:"), Qt::CaseInsensitive) || ++linesBeforeUsage > 5) {
                beforeUsage = false;
            } else if (help.version.isEmpty()) {
                const QRegularExpressionMatch match = versionPattern.match(line);
                if (match.hasMatch())
                    help.version = match.captured(1);
            }
        }
        if (!line.startsWith(QLatin1Char('-')))
            continue;
        // "-o, --nested-unfocused-refresh game refresh rate": names separated by commas, then the
        // description, after as little as one blank when the names are long.
        const QStringList tokens = line.split(QLatin1Char(' '));
        // For "-o, --filter mode", the comma after "-o" lets the loop go on; "--filter" has none,
        // so "mode" is never looked at.
        for (const QString &token : tokens) {
            const bool more = token.endsWith(QLatin1Char(','));
            const QString name = more ? token.chopped(1) : token;
            if (!isOptionName(name))
                break;
            if (!help.options.contains(name))
                help.options.append(name);
            if (!more)
                break;
        }
    }
    help.known = !help.options.isEmpty();
    if (!help.known)
        help.version.clear();
    return help;
}

ProgramStamp stampProgram(const QByteArray &path)
{
    char resolved[PATH_MAX];
    struct stat info;
    if (!::realpath(path.constData(), resolved) || ::stat(resolved, &info) != 0)
        return {};
    ProgramStamp stamp;
    stamp.path = QString::fromLocal8Bit(resolved);
    stamp.size = qint64(info.st_size);
    // Nanoseconds in one number: 2 s and 5 ns give 2000000005. Widening before the multiplication
    // avoids overflow where time_t is narrower.
    stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
    return stamp;
}

CompositorHelp readCompositorHelp(const QByteArray &program, const QByteArrayList &environment, int timeoutMs)
{
    QByteArrayList withoutDisplay;
    withoutDisplay.reserve(environment.size());
    for (const QByteArray &entry : environment) {
        if (!isDisplayVariable(entry))
            withoutDisplay.append(entry);
    }
    // The help is a few kilobytes; a program that prints on and on is not a compositor's help.
    const ChildRun run =
        runProgram(program, {program, "--help"}, withoutDisplay, timeoutMs, ChildOutput::Merged, 1 << 20);
    // Output of a failed run is dropped even if it lists options, since the list may be cut short.
    if (!run.finished || !run.exitedNormally || run.exitCode != 0)
        return {};
    return compositorHelpFromText(QString::fromUtf8(run.output));
}

bool mangoappOnPath(const QByteArrayList &environment)
{
    return !findProgram("mangoapp", environmentValue(environment, "PATH")).isEmpty();
}

CompositorFacts probeCompositor(const QByteArrayList &environment,
                                const std::optional<CachedCompositorHelp> &cached, bool rereadUnknown)
{
    CompositorFacts facts;
    facts.mangoapp = mangoappOnPath(environment);
    const QByteArray program = findProgram(compositorProgram, environmentValue(environment, "PATH"));
    if (program.isEmpty())
        return facts;
    facts.program = QString::fromLocal8Bit(program);
    facts.stamp = stampProgram(program);
    facts.script = isScript(program);
    if (cached && !facts.stamp.isNull() && cached->program == facts.stamp &&
        !(rereadUnknown && !cached->help.known)) {
        facts.help = cached->help;
        return facts;
    }
    facts.help = readCompositorHelp(program, environment);
    facts.helpRan = true;
    return facts;
}

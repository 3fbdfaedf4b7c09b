#include "config/LaunchOptionsCodec.h"

#include "config/CompositorCheck.h"
#include "config/GamescopePrefix.h"
#include "config/ShellWords.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <iterator>

namespace LaunchOptionsCodec {

const QString managedMarker = QStringLiteral("TARVIKSURGE=1");

namespace {

const QString commandPlaceholder = QStringLiteral("%command%");
const QString libraryPathName = QStringLiteral("LD_LIBRARY_PATH");
// After the library path: Steam's LD_LIBRARY_PATH, when it set one that is not empty.
const QString libraryPathAfterSteams = QStringLiteral("${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}");
// The game's env gets Steam's LD_LIBRARY_PATH back: unset first, then set again to Steam's value
// when Steam set one (an unquoted expansion to nothing is no word at all).
const QString libraryPathUnset = QStringLiteral("-u");
const QString libraryPathGiveBack = QStringLiteral("${LD_LIBRARY_PATH+\"LD_LIBRARY_PATH=$LD_LIBRARY_PATH\"}");
// What a "~" in a value stands for where the shell would have expanded it.
const QString homeWord = QStringLiteral("\"$HOME\"");

// Commands of the shell itself, and its reserved words: no program of that name runs them, so
// they cannot stand first among the game's wrappers after the compositor's "--".
const QStringList shellOnlyCommands = {
    QStringLiteral("."),        QStringLiteral(":"),        QStringLiteral("alias"),
    QStringLiteral("bg"),       QStringLiteral("break"),    QStringLiteral("builtin"),
    QStringLiteral("cd"),       QStringLiteral("command"),  QStringLiteral("continue"),
    QStringLiteral("declare"),  QStringLiteral("eval"),     QStringLiteral("exec"),
    QStringLiteral("exit"),     QStringLiteral("export"),   QStringLiteral("fc"),
    QStringLiteral("fg"),       QStringLiteral("getopts"),  QStringLiteral("hash"),
    QStringLiteral("jobs"),     QStringLiteral("let"),      QStringLiteral("local"),
    QStringLiteral("read"),     QStringLiteral("readonly"), QStringLiteral("return"),
    QStringLiteral("set"),      QStringLiteral("shift"),    QStringLiteral("source"),
    QStringLiteral("times"),    QStringLiteral("trap"),     QStringLiteral("type"),
    QStringLiteral("typeset"),  QStringLiteral("ulimit"),   QStringLiteral("umask"),
    QStringLiteral("unalias"),  QStringLiteral("unset"),    QStringLiteral("wait"),
    QStringLiteral("!"),        QStringLiteral("{"),        QStringLiteral("}"),
    QStringLiteral("[["),       QStringLiteral("case"),     QStringLiteral("do"),
    QStringLiteral("done"),     QStringLiteral("elif"),     QStringLiteral("else"),
    QStringLiteral("esac"),     QStringLiteral("fi"),       QStringLiteral("for"),
    QStringLiteral("function"), QStringLiteral("if"),       QStringLiteral("in"),
    QStringLiteral("select"),   QStringLiteral("then"),     QStringLiteral("until"),
    QStringLiteral("while")};

const QString hdrOption = QStringLiteral("--hdr-enabled");
const QString mangoappOption = QStringLiteral("--mangoapp");
// The game's variable that HDR output sets; the tool's while its line has HDR on.
const QString hdrGameVariable = QStringLiteral("DXVK_HDR");
const QStringList nvidiaOffloadVariables{QStringLiteral("__NV_PRIME_RENDER_OFFLOAD=1"),
                                         QStringLiteral("__VK_LAYER_NV_optimus=NVIDIA_only"),
                                         QStringLiteral("__GLX_VENDOR_LIBRARY_NAME=nvidia")};

// The variables the tool's line may set for the game after the compositor's "--": those that hand
// it the rendering GPU, in every form the tool writes (Mesa's device selection, DRI_PRIME, NVIDIA's
// offload variables). The rendering GPU is chosen in the tool, so they are always the tool's,
// wherever they stand: never passed on from the user's options, never read back as theirs.
const QStringList toolGameVariableNames = {
    QStringLiteral("MESA_VK_DEVICE_SELECT"), QStringLiteral("DRI_PRIME"),
    QStringLiteral("__NV_PRIME_RENDER_OFFLOAD"), QStringLiteral("__VK_LAYER_NV_optimus"),
    QStringLiteral("__GLX_VENDOR_LIBRARY_NAME")};

// The first capture of the pattern as a decimal int; fallback when the pattern does not match,
// 0 when the digits do not fit in an int.
int captureInt(const QRegularExpression &pattern, const QString &line, int fallback)
{
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return fallback;
    return match.captured(1).toInt(nullptr, 10);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

// The words from `from` on, as written, one blank between them: the shell splits them the same.
QString wordsFrom(QStringView line, const QList<ShellWord> &words, qsizetype from)
{
    QStringList result;
    for (qsizetype i = from; i < words.size(); ++i)
        result << line.mid(words[i].start, words[i].end - words[i].start).toString();
    return result.join(QLatin1Char(' '));
}

// Where the shell looks for a "~" in an assignment's value: at its start and after each colon
// outside quotes.
QList<qsizetype> tildePoints(QStringView value)
{
    QList<qsizetype> points{0};
    enum { Unquoted, Single, Double } quote = Unquoted;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (quote == Single) {
            if (c == u'\'')
                quote = Unquoted;
        } else if (quote == Double) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quote = Unquoted;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'\'') {
            quote = Single;
        } else if (c == u'"') {
            quote = Double;
        } else if (c == u':') {
            points << i + 1;
        }
    }
    return points;
}

// Whether a "~" (or what stands for it) that ends before `at` is the whole of its tilde-prefix,
// the home directory: followed by a slash, a colon or nothing.
bool endsHomePrefix(QStringView value, qsizetype at)
{
    return at >= value.size() || value[at] == u'/' || value[at] == u':';
}

// With toHome, the assignment with each "~" that the shell expands in it written as "$HOME",
// which it expands in any word: after `env` the word is no assignment to the shell, and a "~" in
// it would stay a "~". Without, the other way round, for reading the line back.
QString withHome(const QString &assignment, bool toHome)
{
    const qsizetype valueStart = assignmentName(assignment).size() + 1;
    if (valueStart < 2)
        return assignment;
    const QStringView value = QStringView(assignment).mid(valueStart);
    const QString &from = toHome ? QStringLiteral("~") : homeWord;
    const QString &to = toHome ? homeWord : QStringLiteral("~");
    QString result = assignment.left(valueStart);
    qsizetype copied = 0;
    for (const qsizetype at : tildePoints(value)) {
        if (at < copied || !value.mid(at).startsWith(from) || !endsHomePrefix(value, at + from.size()))
            continue;
        result += value.mid(copied, at - copied);
        result += to;
        copied = at + from.size();
    }
    if (copied == 0)
        return assignment;
    result += value.mid(copied);
    return result;
}

// The names of the variables a word expands outside single quotes: $NAME and ${NAME...}.
QStringList expandedNames(QStringView word)
{
    const auto isNameChar = [](QChar c, bool first) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || u == u'_' ||
               (!first && u >= u'0' && u <= u'9');
    };
    QStringList names;
    enum { Unquoted, Single, Double } quote = Unquoted;
    const qsizetype n = word.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = word[i];
        if (quote == Single) {
            if (c == u'\'')
                quote = Unquoted;
        } else if (c == u'\\') {
            ++i;
        } else if (c == u'"') {
            quote = quote == Double ? Unquoted : Double;
        } else if (c == u'\'' && quote == Unquoted) {
            quote = Single;
        } else if (c == u'$' && i + 1 < n) {
            qsizetype start = i + 1;
            if (word[start] == u'{') {
                ++start;
                if (start < n && word[start] == u'#')
                    ++start;
            }
            qsizetype end = start;
            while (end < n && isNameChar(word[end], end == start))
                ++end;
            if (end > start)
                names << word.mid(start, end - start).toString();
            i = end - 1;
        }
    }
    return names;
}

// The variables the tool's settings are read from before the compositor.
bool isToolSettingName(QStringView name)
{
    return name == u"TARVIKSURGE" || name.startsWith(u"TARVIKSURGE_") ||
           name.startsWith(u"GAMESCOPE_FRAMEGEN");
}

bool isCompositorProgram(QStringView word)
{
    if (isShellAssignment(word))
        return false;
    const QString program = shellUnquoted(word);
    const QStringView name = QStringView(program).mid(program.lastIndexOf(QLatin1Char('/')) + 1);
    return name == u"gamescope" || name == u"tarviksurge-gamescope";
}

// Where a line's parts stand, as indexes into its words; -1 for a part it does not have.
struct LineLayout
{
    QList<ShellWord> words;
    qsizetype command = -1;   // the word "%command%"
    qsizetype program = -1;   // the compositor program before it
    qsizetype separator = -1; // the "--" that ends the compositor's options
    qsizetype marker = -1;    // the tool's marker before the compositor; words before it are the user's
    qsizetype end() const { return command >= 0 ? command : words.size(); }
};

LineLayout layoutOf(const QString &line)
{
    ShellWords split = splitShellWords(line);
    if (!split.complete) {
        // A quote that is never closed (an older line's library path could hold one) would swallow
        // the rest of the line: the line's blanks are all that still tells its words apart.
        split.words.clear();
        for (qsizetype i = 0, n = line.size(); i < n;) {
            while (i < n && isBlank(line[i]))
                ++i;
            const qsizetype start = i;
            while (i < n && !isBlank(line[i]))
                ++i;
            if (i > start)
                split.words.append({start, i});
        }
    }
    LineLayout layout;
    layout.words = split.words;
    const auto word = [&](qsizetype i) {
        return QStringView(line).mid(layout.words[i].start, layout.words[i].end - layout.words[i].start);
    };
    for (qsizetype i = 0; i < layout.words.size() && layout.command < 0; ++i) {
        if (word(i) == commandPlaceholder)
            layout.command = i;
    }
    for (qsizetype i = 0; i < layout.end() && layout.program < 0; ++i) {
        if (isCompositorProgram(word(i)))
            layout.program = i;
    }
    for (qsizetype i = layout.program + 1; layout.program >= 0 && i < layout.end(); ++i) {
        if (word(i) == u"--") {
            layout.separator = i;
            break;
        }
    }
    for (qsizetype i = 0; i < layout.program && layout.marker < 0; ++i) {
        if (word(i) == managedMarker)
            layout.marker = i;
    }
    return layout;
}

// The part of the line the tool's settings are read from: up to the compositor's "--", or up to
// "%command%" in a line without a compositor, with the library path blanked out, so that a path
// never reads as an option. Everything else stands where it stood, so the patterns see the text
// as the line has it.
QString settingsText(const QString &line, const LineLayout &layout)
{
    qsizetype end = layout.end();
    if (layout.separator >= 0)
        end = layout.separator;
    QString text = end < layout.words.size() ? line.left(layout.words[end].start) : line;
    for (qsizetype i = 0; i < end; ++i) {
        const ShellWord &w = layout.words[i];
        if (i < layout.marker ||
            assignmentName(QStringView(line).mid(w.start, w.end - w.start)) == libraryPathName)
            text.replace(w.start, w.end - w.start, QString(w.end - w.start, QLatin1Char(' ')));
    }
    return text;
}

// Own options in their parts.
struct OwnOptions
{
    QStringList assignments; // NAME=value words, as written
    QStringList wrappers;    // the words of the commands before the game's, as written
    QString arguments;       // the game's arguments, as written, one blank between words
};

QString ownOptionsText(const OwnOptions &own)
{
    const QStringList before = own.assignments + own.wrappers;
    if (before.isEmpty() && own.arguments.isEmpty())
        return {};
    QStringList parts = before;
    parts << commandPlaceholder;
    if (!own.arguments.isEmpty())
        parts << own.arguments;
    return parts.join(QLatin1Char(' '));
}

// The words from `from` to `to` as the game's command before "%command%": an `env` with its
// assignments (or assignments alone), then the wrappers. The words of the tool's line that give the
// game Steam's LD_LIBRARY_PATH back are skipped, and a "$HOME" that stands for a "~" is read as
// that "~". Assignments that `keep` refuses go to `dropped`, if given.
void readGameCommand(const QString &line, const QList<ShellWord> &words, qsizetype from, qsizetype to,
                     OwnOptions &own, const std::function<bool(QStringView)> &keep, QStringList *dropped)
{
    const auto word = [&](qsizetype i) {
        return QStringView(line).mid(words[i].start, words[i].end - words[i].start);
    };
    qsizetype i = from;
    if (i < to && word(i) == u"env") {
        qsizetype next = i + 1;
        if (next + 2 < to && word(next) == libraryPathUnset && word(next + 1) == libraryPathName &&
            word(next + 2) == libraryPathGiveBack)
            next += 3;
        if (next > i + 1 || (next < to && isShellAssignment(word(next))))
            i = next;
    }
    for (; i < to && isShellAssignment(word(i)); ++i) {
        if (keep(assignmentName(word(i))))
            own.assignments << withHome(word(i).toString(), false);
        else if (dropped)
            *dropped << word(i).toString();
    }
    for (; i < to; ++i)
        own.wrappers << word(i).toString();
}

// Own options in their parts, whether or not the line can carry them.
OwnOptions ownOptionsParts(const QString &ownOptions)
{
    OwnOptions own;
    const QList<ShellWord> words = splitShellWords(ownOptions).words;
    qsizetype command = -1;
    for (qsizetype i = 0; i < words.size() && command < 0; ++i) {
        if (QStringView(ownOptions).mid(words[i].start, words[i].end - words[i].start) == commandPlaceholder)
            command = i;
    }
    // As in Steam, a text without %command% is the game's arguments.
    if (command < 0) {
        own.arguments = wordsFrom(ownOptions, words, 0);
        return own;
    }
    readGameCommand(
        ownOptions, words, 0, command, own, [](QStringView) { return true; }, nullptr);
    own.arguments = wordsFrom(ownOptions, words, command + 1);
    return own;
}

// Own options in their parts; none when the line cannot carry them.
OwnOptions splitOwnOptions(const QString &ownOptions)
{
    if (!ownOptionsProblem(ownOptions).isEmpty())
        return {};
    return ownOptionsParts(ownOptions);
}

// What parse reads, and what it leaves behind of the line.
struct ParsedLine
{
    GameConfig config;
    QStringList dropped;
    QStringList beforeCompositor; // the names of own variables set before the compositor
};

// The compositor's options from `from` to `to`, each with its values: the ones parse does not read
// and the tool's own line does not hold go to `dropped`.
void dropCompositorOptions(const QString &line, const QList<ShellWord> &words, qsizetype from, qsizetype to,
                           QStringList &dropped)
{
    static const QStringList read = {QStringLiteral("-w"),
                                     QStringLiteral("--nested-width"),
                                     QStringLiteral("-h"),
                                     QStringLiteral("--nested-height"),
                                     QStringLiteral("-W"),
                                     QStringLiteral("--output-width"),
                                     QStringLiteral("-H"),
                                     QStringLiteral("--output-height"),
                                     QStringLiteral("-r"),
                                     QStringLiteral("--nested-refresh"),
                                     QStringLiteral("-U"),
                                     QStringLiteral("--fsr-upscaling"),
                                     hdrOption,
                                     mangoappOption};
    static const QStringList toolsOwn = {
        QStringLiteral("-f"), QStringLiteral("--fullscreen"), QStringLiteral("--force-windows-fullscreen"),
        QStringLiteral("-g"), QStringLiteral("--grab"),       QStringLiteral("--prefer-vk-device")};
    const auto word = [&](qsizetype i) {
        return line.mid(words[i].start, words[i].end - words[i].start);
    };
    for (qsizetype i = from; i < to;) {
        QStringList option{word(i)};
        for (++i; i < to && !word(i).startsWith(QLatin1Char('-')); ++i)
            option << word(i);
        const QString &name = option.first();
        const bool fsrFilter =
            (name == u"-F" || name == u"--filter") && option.size() == 2 && option[1] == u"fsr";
        const bool sdlBackend = name == u"--backend" && option.size() == 2 && option[1] == u"sdl";
        if (!read.contains(name) && !toolsOwn.contains(name) && !fsrFilter && !sdlBackend)
            dropped << option.join(QLatin1Char(' '));
    }
}

ParsedLine parseLine(const QString &launchOptions)
{
    static const QRegularExpression renderWidth(QStringLiteral("(?:-w|--nested-width) (\\d+)"));
    static const QRegularExpression renderHeight(QStringLiteral("(?:-h|--nested-height) (\\d+)"));
    static const QRegularExpression outputWidth(QStringLiteral("(?:-W|--output-width) (\\d+)"));
    static const QRegularExpression outputHeight(QStringLiteral("(?:-H|--output-height) (\\d+)"));
    static const QRegularExpression holdback(QStringLiteral("GAMESCOPE_FRAMEGEN_HOLDBACK=(\\d)"));
    static const QRegularExpression cap(QStringLiteral("(?:-r|--nested-refresh) (\\d+)"));
    static const QRegularExpression lowLatency(QStringLiteral("TARVIKSURGE_LOW_LATENCY=([0-9]+)\\.([0-9])"));
    static const QRegularExpression fsr(
        QStringLiteral("(?:-F fsr|--filter fsr|(?:^|[ \\t\\n])(?:-U|--fsr-upscaling)(?=[ \\t\\n]|$))"));

    const LineLayout layout = layoutOf(launchOptions);
    const QString line = settingsText(launchOptions, layout);
    ParsedLine parsed;
    GameConfig &config = parsed.config;

    const int w = captureInt(renderWidth, line, 1280);
    const int h = captureInt(renderHeight, line, 720);
    config.outputW = captureInt(outputWidth, line, 1920);
    config.outputH = captureInt(outputHeight, line, 1080);
    if (fsr.match(line).hasMatch() && (w != config.outputW || h != config.outputH)) {
        config.upscaling = true;
        config.renderW = w;
        config.renderH = h;
    } else {
        config.upscaling = false;
    }

    config.framegen = line.contains(QStringLiteral("GAMESCOPE_FRAMEGEN="));
    config.holdback = captureInt(holdback, line, 1);
    config.fgbackend = line.contains(QStringLiteral("GAMESCOPE_FRAMEGEN_BACKEND=lsfg")) ? 1 : 0;
    config.caphz = captureInt(cap, line, 0);
    config.framecap = config.caphz > 0;
    config.renderres = line.contains(QStringLiteral("TARVIKSURGE_FG_RENDER_RES=1"));
    config.debugoverlay = line.contains(QStringLiteral("GAMESCOPE_FRAMEGEN_DEBUG=1"));
    config.hdr = false;
    config.mangohud = false;
    if (layout.program >= 0) {
        const qsizetype optionsEnd = layout.separator >= 0 ? layout.separator : layout.end();
        for (qsizetype i = layout.program + 1; i < optionsEnd; ++i) {
            const QStringView option =
                QStringView(launchOptions)
                    .mid(layout.words[i].start, layout.words[i].end - layout.words[i].start);
            config.hdr = config.hdr || option == hdrOption;
            config.mangohud = config.mangohud || option == mangoappOption;
        }
    }

    config.pacing = 0;
    const QRegularExpressionMatch pacing = lowLatency.match(line);
    if (pacing.hasMatch()) {
        // A whole part that fits in an int can still overflow once scaled by ten: such a value
        // is as unreadable as one that does not fit at all.
        const long long whole = pacing.captured(1).toInt(nullptr, 10);
        const long long tenths = pacing.captured(2).toInt(nullptr, 10);
        const long long value = 10 * whole + tenths;
        config.pacing = value <= INT_MAX ? static_cast<int>(value) : 0;
    }

    // The user's own options: around the compositor, what is the game's.
    OwnOptions own;
    const QList<ShellWord> &words = layout.words;
    const auto word = [&](qsizetype i) {
        return QStringView(launchOptions).mid(words[i].start, words[i].end - words[i].start);
    };
    const bool hdr = config.hdr;
    const auto notToolsGameVariable = [hdr](QStringView name) {
        return !toolGameVariableNames.contains(name) && !(hdr && name == hdrGameVariable);
    };
    if (layout.program >= 0) {
        // Commands the user put in front of the tool's line wrap the compositor, and the game
        // inside it: they are the game's outermost wrappers. Variables before them set the
        // environment of both, like any other before the compositor.
        qsizetype firstWrapper = layout.marker;
        for (qsizetype i = 0; i < layout.marker; ++i) {
            if (assignmentName(word(i)).isEmpty()) {
                firstWrapper = i;
                break;
            }
        }
        for (qsizetype i = std::max<qsizetype>(firstWrapper, 0); i < layout.marker; ++i)
            own.wrappers << word(i).toString();
        for (qsizetype i = 0; i < layout.program; ++i) {
            if (i == firstWrapper)
                i = layout.marker;
            const QStringView name = assignmentName(word(i));
            if (hdr && name == hdrGameVariable)
                continue; // the tool's line sets it for HDR itself
            if (name.isEmpty() || name == libraryPathName || !notToolsGameVariable(name)) {
                parsed.dropped << word(i).toString();
            } else if (!isToolSettingName(name)) {
                own.assignments << withHome(word(i).toString(), false);
                parsed.beforeCompositor << name.toString();
            }
        }
        const qsizetype optionsEnd = layout.separator >= 0 ? layout.separator : layout.end();
        dropCompositorOptions(launchOptions, words, layout.program + 1, optionsEnd, parsed.dropped);
        if (layout.separator >= 0)
            readGameCommand(launchOptions, words, layout.separator + 1, layout.end(), own,
                            notToolsGameVariable, &parsed.dropped);
        // With HDR on, the tool's line sets DXVK_HDR for the game itself: it is carried over.
        if (hdr)
            parsed.dropped.removeIf(
                [](const QString &word) { return assignmentName(word) == hdrGameVariable; });
    }
    if (layout.command >= 0)
        own.arguments = wordsFrom(launchOptions, words, layout.command + 1);
    config.ownOptions = ownOptionsText(own);
    return parsed;
}

// The library path as one word for sh: quoted where it needs it, and a folder's leading "~/" as
// "$HOME"/, since the shell expands no "~" inside quotes nor after the first colon of a quoted word.
QString shellLibraryPath(const QString &path)
{
    const QStringList folders = path.split(QLatin1Char(':'));
    const bool fromHome = std::any_of(folders.cbegin(), folders.cend(), [](const QString &folder) {
        return folder == u"~" || folder.startsWith(QStringLiteral("~/"));
    });
    if (!fromHome)
        return shellQuotedPath(path);
    QStringList words;
    for (const QString &folder : folders) {
        if (folder == u"~")
            words << homeWord;
        else if (folder.startsWith(QStringLiteral("~/")))
            words << homeWord + QLatin1Char('/') + shellQuotedPath(folder.mid(2));
        else
            words << shellQuotedPath(folder);
    }
    return words.join(QLatin1Char(':'));
}

// Whether the line carries the library path: a path that no quoting can carry is left out.
bool carriesLibraryPath(const QString &libraryPath)
{
    return !libraryPath.isEmpty() && unusablePrefixCharacter(libraryPath) < 0;
}

// The tool's elements in front of the compositor: the marker, the library path before Steam's,
// and the variables of frame generation, which the compositor reads.
QStringList compositorEnvironment(const GameConfig &config, const QString &libraryPath,
                                  const QString &lsfgDllPath)
{
    QStringList elements;
    elements << managedMarker;
    if (carriesLibraryPath(libraryPath))
        elements << libraryPathName + QLatin1Char('=') + shellLibraryPath(libraryPath) +
                        libraryPathAfterSteams;

    return elements + frameGenerationEnvironment(config, lsfgDllPath);
}

// The compositor with its arguments, up to the "--" after which the game's command follows.
QStringList compositorCommand(const GameConfig &config, const GpuInfo &compositorGpu, int refreshHz,
                              const CompositorSpelling &spelling)
{
    return QStringList{QString::fromLatin1(compositorProgram)} +
           compositorArguments(config, compositorGpu, refreshHz, spelling) +
           QStringList{QStringLiteral("--")};
}

// The tool's variables for the game alone, after the compositor's "--": the rendering GPU's, and
// the game's side of HDR output.
QStringList toolGameVariables(const GameConfig &config, const GpuInfo &compositorGpu,
                              const GpuInfo &renderGpu)
{
    return renderGpuEnvironment(compositorGpu, renderGpu) + gameEnvironment(config);
}

// The compositor's arguments in line order, each option followed by its value; the options alone
// without `values`.
QStringList compositorWords(const GameConfig &config, const GpuInfo &compositorGpu, int refreshHz,
                            const CompositorSpelling &spelling, bool values)
{
    QStringList words;
    words.reserve(values ? 28 : 16);
    const auto add = [&](const QString &option, const auto &value) {
        words << option;
        if (values)
            words << value();
    };
    if (spelling.backend)
        add(QStringLiteral("--backend"), [] { return QStringLiteral("sdl"); });
    add(QStringLiteral("--prefer-vk-device"), [&] { return compositorGpu.pciId; });
    add(QStringLiteral("-w"),
        [&] { return QString::number(config.upscaling ? config.renderW : config.outputW); });
    add(QStringLiteral("-h"),
        [&] { return QString::number(config.upscaling ? config.renderH : config.outputH); });
    add(QStringLiteral("-W"), [&] { return QString::number(config.outputW); });
    add(QStringLiteral("-H"), [&] { return QString::number(config.outputH); });
    if (config.upscaling && spelling.fsrFilter)
        add(QStringLiteral("-F"), [] { return QStringLiteral("fsr"); });
    else if (config.upscaling)
        words << QStringLiteral("-U");
    if (config.framecap)
        add(QStringLiteral("-r"),
            [&] { return QString::number(config.caphz >= 1 ? config.caphz : autoFrameCap(refreshHz)); });
    if (config.hdr)
        words << hdrOption;
    if (config.mangohud)
        words << mangoappOption;
    words << QStringLiteral("-f");
    if (spelling.forceWindowsFullscreen)
        words << QStringLiteral("--force-windows-fullscreen");
    if (spelling.grab)
        words << QStringLiteral("-g");
    return words;
}

// Every name the tool's part of the line assigns, and the rendering GPU's.
QStringList toolVariableNames(const QStringList &compositorEnv, const QStringList &gameVariables)
{
    QStringList names = toolGameVariableNames;
    for (const QString &element : compositorEnv + gameVariables)
        names << assignmentName(element).toString();
    return names;
}

// The game's environment: the tool's variables, then the user's that the tool does not set, so the
// tool's win.
QStringList mergedGameEnvironment(const QStringList &toolVariables, const QStringList &userAssignments,
                                  const QStringList &toolNames)
{
    QStringList environment = toolVariables;
    for (const QString &assignment : userAssignments) {
        if (!toolNames.contains(assignmentName(assignment)))
            environment << withHome(assignment, true);
    }
    return environment;
}

// What follows the compositor's "--" up to %command%: an `env` that sets the game's environment
// (after "--" comes a command, where a bare assignment would be taken for a program), Steam's
// LD_LIBRARY_PATH first when the compositor got another, then the user's wrappers.
QStringList gameCommand(const QStringList &environment, bool giveLibraryPathBack, const QStringList &wrappers)
{
    QStringList words;
    if (giveLibraryPathBack)
        words << libraryPathUnset << libraryPathName << libraryPathGiveBack;
    words << environment;
    QStringList elements;
    if (!words.isEmpty())
        elements << QStringLiteral("env ") + words.join(QLatin1Char(' '));
    return elements + wrappers;
}

} // namespace

bool isManaged(const QString &launchOptions)
{
    if (!launchOptions.contains(commandPlaceholder))
        return false;
    return launchOptions.contains(managedMarker);
}

bool isUnmarkedGamescopeLine(const QString &launchOptions)
{
    if (!launchOptions.contains(commandPlaceholder) || launchOptions.contains(managedMarker))
        return false;
    const LineLayout layout = layoutOf(launchOptions);
    return layout.command >= 0 && layout.program >= 0;
}

GameConfig parse(const QString &launchOptions)
{
    return parseLine(launchOptions).config;
}

QStringList droppedGamescopeOptions(const QString &launchOptions)
{
    return parseLine(launchOptions).dropped;
}

QStringList gameOnlyGamescopeVariables(const QString &launchOptions, const QString &ownOptions)
{
    QStringList own;
    for (const QString &assignment : splitOwnOptions(ownOptions).assignments)
        own << assignmentName(assignment).toString();
    QStringList names;
    for (const QString &name : parseLine(launchOptions).beforeCompositor) {
        if (own.contains(name) && !names.contains(name))
            names << name;
    }
    return names;
}

QString ownOptionsProblem(const QString &ownOptions)
{
    enum { Unquoted, Single, Double } quote = Unquoted;
    bool wordStart = true;
    const qsizetype n = ownOptions.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = ownOptions[i];
        if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7f)
            return QCoreApplication::translate(
                "LaunchOptionsCodec", "Not used: it holds a line break or another control character.");
        const bool substitution = c == u'`' || (c == u'$' && i + 1 < n && ownOptions[i + 1] == u'(');
        if (quote == Single) {
            if (c == u'\'')
                quote = Unquoted;
            continue;
        }
        if (quote == Double) {
            if (c == u'\\')
                ++i;
            else if (c == u'"')
                quote = Unquoted;
            else if (substitution)
                return QCoreApplication::translate(
                           "LaunchOptionsCodec",
                           "Not used: %1 would run a command of its own inside the line.")
                    .arg(c == u'`' ? QStringLiteral("`") : QStringLiteral("$("));
            continue;
        }
        if (isBlank(c)) {
            wordStart = true;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 >= n)
                return QCoreApplication::translate("LaunchOptionsCodec", "Not used: it ends in a backslash.");
            ++i;
        } else if (c == u'\'') {
            quote = Single;
        } else if (c == u'"') {
            quote = Double;
        } else if (substitution) {
            return QCoreApplication::translate("LaunchOptionsCodec",
                                               "Not used: %1 would run a command of its own inside the line.")
                .arg(c == u'`' ? QStringLiteral("`") : QStringLiteral("$("));
        } else if (QStringView(u";&|<>()").contains(c)) {
            return QCoreApplication::translate(
                       "LaunchOptionsCodec",
                       "Not used: %1 outside quotes would end the compositor's command. Put it in quotes "
                       "if it belongs to a value.")
                .arg(c);
        } else if (c == u'#' && wordStart) {
            return QCoreApplication::translate(
                "LaunchOptionsCodec",
                "Not used: a word that starts with # would hide the rest of the line from the shell.");
        }
        wordStart = false;
    }
    if (quote != Unquoted)
        return QCoreApplication::translate("LaunchOptionsCodec", "Not used: a quote is not closed.");
    if (ownOptions.count(commandPlaceholder) > 1)
        return QCoreApplication::translate("LaunchOptionsCodec",
                                           "Not used: %command% stands in it more than once.");
    if (ownOptions.contains(commandPlaceholder)) {
        bool alone = false;
        for (const ShellWord &w : splitShellWords(ownOptions).words)
            alone = alone || QStringView(ownOptions).mid(w.start, w.end - w.start) == commandPlaceholder;
        if (!alone)
            return QCoreApplication::translate(
                "LaunchOptionsCodec",
                "Not used: %command% must stand on its own, with a blank on each side.");
    }
    // Behind the compositor the variables are env's arguments, which the shell expands all before env
    // sets any of them: one that uses another set before it would get that variable's earlier value.
    const OwnOptions own = ownOptionsParts(ownOptions);
    QStringList assigned;
    for (const QString &assignment : own.assignments) {
        const QStringView name = assignmentName(assignment);
        for (const QString &used : expandedNames(QStringView(assignment).mid(name.size() + 1))) {
            if (assigned.contains(used))
                //: %1 and %2 are the names of two variables of the user's own options.
                return QCoreApplication::translate(
                           "LaunchOptionsCodec",
                           "Not used: %1 uses $%2, which these options set before it; inside the line "
                           "it would not get that value. Write the value out instead.")
                    .arg(name.toString(), used);
        }
        assigned << name.toString();
    }
    if (!own.wrappers.isEmpty()) {
        const QString first = shellUnquoted(own.wrappers.first());
        if (shellOnlyCommands.contains(first))
            //: %1 is a command of the shell, such as exec.
            return QCoreApplication::translate(
                       "LaunchOptionsCodec",
                       "Not used: %1 is a command of the shell, not a program, and cannot start the game "
                       "inside the line. Leave it out.")
                .arg(first);
    }
    return {};
}

QStringList unusedOwnVariables(const GameConfig &config, const GpuInfo &compositorGpu,
                               const GpuInfo &renderGpu, const QString &libraryPath,
                               const QString &lsfgDllPath)
{
    const QStringList toolNames = toolVariableNames(compositorEnvironment(config, libraryPath, lsfgDllPath),
                                                    toolGameVariables(config, compositorGpu, renderGpu));
    QStringList unused;
    for (const QString &assignment : splitOwnOptions(config.ownOptions).assignments) {
        const QString name = assignmentName(assignment).toString();
        if (toolNames.contains(name) && !unused.contains(name))
            unused << name;
    }
    return unused;
}

QString takeOverOwnOptions(const QString &launchOptions)
{
    if (isManaged(launchOptions) || isUnmarkedGamescopeLine(launchOptions))
        return parse(launchOptions).ownOptions;
    return launchOptions;
}

bool lineAgreesWithRecord(const QString &launchOptions, const GameConfig &record)
{
    return lineAgreesWithRecord(parse(launchOptions), record);
}

bool lineAgreesWithRecord(const GameConfig &parsedLine, const GameConfig &record)
{
    const GameConfig &said = parsedLine;
    const GameConfig &r = record;
    // build() upscales only from a render size other than the output size.
    const bool upscaled = r.upscaling && (r.renderW != r.outputW || r.renderH != r.outputH);
    // One entry per field a line carries: a field that joins the line joins this list. The user's own
    // options are not compared: what the line holds of them is what the game has now.
    const bool agreements[] = {
        said.outputW == r.outputW && said.outputH == r.outputH,
        said.upscaling == upscaled,
        !upscaled || (said.renderW == r.renderW && said.renderH == r.renderH),
        said.framegen == r.framegen,
        !r.framegen || said.fgbackend == r.fgbackend || (r.fgbackend == 1 && said.fgbackend == 0),
        !r.framegen || said.holdback == r.holdback,
        !r.framegen || said.renderres == r.renderres,
        !r.framegen || said.pacing == r.pacing,
        !r.framegen || said.debugoverlay == r.debugoverlay,
        said.framecap == r.framecap,
        !r.framecap || r.caphz < 1 || said.caphz == r.caphz,
        said.hdr == r.hdr,
        said.mangohud == r.mangohud,
    };
    return std::all_of(std::begin(agreements), std::end(agreements), [](bool agrees) { return agrees; });
}

GameConfig clampToEditorRanges(const GameConfig &config)
{
    GameConfig result = config;
    result.renderW = std::clamp(config.renderW, 320, 7680);
    result.renderH = std::clamp(config.renderH, 200, 4320);
    result.outputW = std::clamp(config.outputW, 320, 7680);
    result.outputH = std::clamp(config.outputH, 200, 4320);
    // The combo boxes show 2 frames and LSFG only for exactly those values and the first entry for
    // anything else, so anything else becomes that first entry rather than the nearest bound.
    result.holdback = config.holdback == 2 ? 2 : 1;
    result.fgbackend = config.fgbackend == 1 ? 1 : 0;
    // Below 1 is the automatic cap; a fixed cap is what the dialog's spin box can hold.
    result.caphz = config.caphz < 1 ? 0 : std::clamp(config.caphz, 20, 480);
    // The dialog offers Off, Aggressive and Balanced, and shows any other value as Off.
    if (config.pacing != 14 && config.pacing != 22)
        result.pacing = 0;
    return result;
}

int autoFrameCap(int refreshHz)
{
    if (refreshHz < 1)
        return 45;
    return static_cast<int>(std::floor(refreshHz * 0.75 + 0.5));
}

// The tool's environment and compositor, then the game's command: the tool's variables for the
// game and the user's, the user's wrappers, %command%, and the user's arguments.
QString build(const GameConfig &config, const GpuInfo &compositorGpu, const GpuInfo &renderGpu,
              const QString &libraryPath, const QString &lsfgDllPath, int refreshHz,
              const CompositorSpelling &spelling)
{
    const QStringList environment = compositorEnvironment(config, libraryPath, lsfgDllPath);
    const QStringList gameVariables = toolGameVariables(config, compositorGpu, renderGpu);
    const OwnOptions own = splitOwnOptions(config.ownOptions);

    QStringList elements = environment;
    elements << compositorCommand(config, compositorGpu, refreshHz, spelling);
    elements << gameCommand(
        mergedGameEnvironment(gameVariables, own.assignments, toolVariableNames(environment, gameVariables)),
        carriesLibraryPath(libraryPath), own.wrappers);
    elements << commandPlaceholder;
    if (!own.arguments.isEmpty())
        elements << own.arguments;
    return elements.join(QLatin1Char(' '));
}

QStringList frameGenerationEnvironment(const GameConfig &config, const QString &lsfgDllPath)
{
    QStringList assignments;
    if (!config.framegen)
        return assignments;
    assignments << QStringLiteral("GAMESCOPE_FRAMEGEN=auto");
    assignments << QStringLiteral("GAMESCOPE_FRAMEGEN_HOLDBACK=%1").arg(config.holdback);
    if (config.fgbackend == 1 && !lsfgDllPath.isEmpty())
        assignments << QStringLiteral("GAMESCOPE_FRAMEGEN_BACKEND=lsfg");
    if (config.renderres)
        assignments << QStringLiteral("TARVIKSURGE_FG_RENDER_RES=1");
    if (config.pacing != 0)
        assignments << QStringLiteral("TARVIKSURGE_LOW_LATENCY=%1.%2")
                           .arg(config.pacing / 10)
                           .arg(config.pacing % 10);
    if (config.debugoverlay)
        assignments << QStringLiteral("GAMESCOPE_FRAMEGEN_DEBUG=1");
    return assignments;
}

QStringList compositorArguments(const GameConfig &config, const GpuInfo &compositorGpu, int refreshHz,
                                const CompositorSpelling &spelling)
{
    return compositorWords(config, compositorGpu, refreshHz, spelling, true);
}

QStringList compositorOptions(const GameConfig &config, const CompositorSpelling &spelling)
{
    return compositorWords(config, GpuInfo(), 0, spelling, false);
}

CompositorSpelling compositorSpelling(const CompositorHelp &help)
{
    CompositorSpelling spelling;
    if (!help.known)
        return spelling;
    // One pass over the list: every line built asks for the spelling, and the list is long.
    const QLatin1StringView filter("-F"), upscale("-U"), backend("--backend"),
        fullscreen("--force-windows-fullscreen"), grab("-g");
    bool hasFilter = false, hasUpscale = false;
    spelling.backend = spelling.forceWindowsFullscreen = spelling.grab = false;
    for (const QString &option : help.options) {
        if (option == filter)
            hasFilter = true;
        else if (option == upscale)
            hasUpscale = true;
        else if (option == backend)
            spelling.backend = true;
        else if (option == fullscreen)
            spelling.forceWindowsFullscreen = true;
        else if (option == grab)
            spelling.grab = true;
    }
    spelling.fsrFilter = hasFilter || !hasUpscale;
    return spelling;
}

QStringList leftOutOptions(const CompositorSpelling &spelling)
{
    QStringList options;
    if (!spelling.backend)
        options << QStringLiteral("--backend");
    if (!spelling.forceWindowsFullscreen)
        options << QStringLiteral("--force-windows-fullscreen");
    if (!spelling.grab)
        options << QStringLiteral("-g");
    return options;
}

QStringList renderGpuEnvironment(const GpuInfo &compositorGpu, const GpuInfo &renderGpu)
{
    QStringList assignments;
    if (renderGpu.pciId == compositorGpu.pciId && renderGpu.pciAddress == compositorGpu.pciAddress)
        return assignments;
    // The trailing '!' makes Mesa's device selection list the chosen device alone, so the game
    // cannot pick another by a rule of its own (the most memory, a discrete card first). A twin of
    // the card has the same vendor:device pair: then only the PCI address tells them apart.
    const bool twin = renderGpu.pciIdShared || renderGpu.pciId == compositorGpu.pciId;
    if (!twin)
        assignments << QStringLiteral("MESA_VK_DEVICE_SELECT=%1!").arg(renderGpu.pciId);
    assignments << QStringLiteral("DRI_PRIME=") + renderGpu.pciTag;
    // NVIDIA's own driver is not Mesa's: it has its offload variables for Vulkan and OpenGL.
    if (renderGpu.driver == QLatin1String("nvidia"))
        assignments << nvidiaOffloadVariables;
    return assignments;
}

QStringList gameEnvironment(const GameConfig &config)
{
    QStringList assignments;
    if (config.hdr)
        assignments << hdrGameVariable + QStringLiteral("=1");
    return assignments;
}

} // namespace LaunchOptionsCodec

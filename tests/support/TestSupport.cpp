#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include <signal.h>
#include <sys/resource.h>

namespace {

// Null whenever no TestEnvironment exists; testHome then returns an empty string.
QTemporaryDir *processHome = nullptr;
// Finished timers delete themselves, which turns their QPointer here into null, so
// stopAnsweringBoxes can delete what is left without touching freed memory.
QList<QPointer<QTimer>> boxAnswerers;

} // namespace

// Create it before the application object, because Qt reads QT_QPA_PLATFORM while that is being
// constructed.
TestEnvironment::TestEnvironment()
{
    processHome = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/tarvik-test-home-XXXXXX"));
    if (!processHome->isValid())
        qFatal("cannot create a temporary HOME");
    qputenv("HOME", QFile::encodeName(processHome->path()));
    // With these unset, the XDG lookups fall back to directories below the new HOME instead of the
    // user's real ones.
    for (const char *name :
         {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "TARVIKSURGE_GAMESCOPE_PREFIX"})
        qunsetenv(name);
    // Font caches are the platform's business, not the tool's: keep them out of HOME.
    qputenv("XDG_CACHE_HOME", QFile::encodeName(QDir::tempPath() + QStringLiteral("/tarvik-test-cache")));
    // A platform chosen from outside is kept, so a test can still be watched on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

TestEnvironment::~TestEnvironment()
{
    delete processHome;
    processHome = nullptr;
}

QString testHome()
{
    return processHome ? processHome->path() : QString();
}

void resetHome()
{
    {
        // QSettings keeps values in memory within the process, so deleting its file alone could
        // let old ones come back. The block ends the object before the files go.
        QSettings settings(QStringLiteral("TarvikSurge"), QStringLiteral("TarvikSurge"));
        settings.clear();
        settings.sync();
    }
    const QString home = testHome();
    // Guards the recursive deletion below: it goes ahead only when HOME is the temporary
    // directory. A test that has pointed HOME elsewhere must restore it first.
    if (home.isEmpty() || QDir::homePath() != home)
        qFatal("HOME is not the test's temporary directory");
    QDir dir(home);
    // Hidden adds the dot files, and System adds entries such as dangling links, which the listing
    // would otherwise leave out.
    const auto entries =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : entries) {
        // A link to a directory also counts as a directory, so it is told apart here: the link is
        // removed and its target stays untouched.
        if (info.isDir() && !info.isSymLink())
            QDir(info.filePath()).removeRecursively();
        else
            QFile::remove(info.filePath());
    }
}

// An unset variable and an empty one are kept apart: saved stays without a value when there was
// none, and the destructor then unsets the variable instead of leaving it empty. Passing no value
// unsets it for the scope.
ScopedEnv::ScopedEnv(const char *name, const std::optional<QByteArray> &value) : name(name)
{
    if (qEnvironmentVariableIsSet(name))
        saved = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (saved)
        qputenv(name.constData(), *saved);
    else
        qunsetenv(name.constData());
}

// Handles the entries in order and stops at the first failure, leaving what was written so far. A
// name ending in a slash is a directory; for the others the parent directories are made as needed.
bool writeTree(const QString &root, const TreeEntries &entries)
{
    for (const auto &[relative, node] : entries) {
        const QString path = root + QLatin1Char('/') + relative;
        if (relative.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(path)) {
                qWarning("cannot create directory %s", qPrintable(path));
                return false;
            }
            continue;
        }
        const QFileInfo info(path);
        if (!QDir().mkpath(info.absolutePath())) {
            qWarning("cannot create directory %s", qPrintable(info.absolutePath()));
            return false;
        }
        if (const Link *link = std::get_if<Link>(&node.value)) {
            // QFile::link does not replace an existing file, so an old entry has to go first for a
            // repeated call to work.
            QFile::remove(path);
            if (!QFile::link(link->target, path)) {
                qWarning("cannot link %s -> %s", qPrintable(path), qPrintable(link->target));
                return false;
            }
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qWarning("cannot write %s", qPrintable(path));
            return false;
        }
        const QByteArray &bytes = std::get<QByteArray>(node.value);
        if (file.write(bytes) != bytes.size()) {
            qWarning("short write to %s", qPrintable(path));
            return false;
        }
    }
    return true;
}

QString writeFakeProgram(const QString &dir, const QString &name, const QByteArray &body)
{
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write("#!/bin/sh\n" + body + "\n");
    // The script must be flushed and closed before anyone runs it; Linux refuses to execute a file
    // that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                        QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

// The argument is computed before ScopedEnv changes anything, so it still sees the old PATH: "/x"
// in front of "/usr/bin" gives "/x:/usr/bin", or just "/x" with replace.
ScopedPath::ScopedPath(const QString &dir, bool replace)
    : env("PATH", QFile::encodeName(replace ? dir : dir + QLatin1Char(':') + qEnvironmentVariable("PATH")))
{}

QString localConfigText(const QList<FixtureGame> &games)
{
    QString text = QStringLiteral("\"UserLocalConfigStore\"\n{\n"
                                  "\t\"Software\"\n\t{\n"
                                  "\t\t\"Valve\"\n\t\t{\n"
                                  "\t\t\t\"Steam\"\n\t\t\t{\n"
                                  "\t\t\t\t\"apps\"\n\t\t\t\t{\n");
    for (const FixtureGame &game : games) {
        text += QStringLiteral("\t\t\t\t\t\"%1\"\n\t\t\t\t\t{\n").arg(game.appId);
        text += QStringLiteral("\t\t\t\t\t\t\"LastPlayed\"\t\t\"1733000000\"\n");
        // No value leaves the key out, while an empty string writes the key with an empty value.
        // The text must already be in the file's escaped form.
        if (game.launchOptions)
            text += QStringLiteral("\t\t\t\t\t\t\"LaunchOptions\"\t\t\"") + *game.launchOptions +
                    QStringLiteral("\"\n");
        text += QStringLiteral("\t\t\t\t\t\t\"Playtime\"\t\t\"42\"\n\t\t\t\t\t}\n");
    }
    text += QStringLiteral("\t\t\t\t}\n\t\t\t}\n\t\t}\n\t}\n}\n");
    return text;
}

QByteArray appManifestText(const QString &appId, const QString &name)
{
    return QStringLiteral("\"AppState\"\n{\n\t\"appid\"\t\t\"%1\"\n\t\"name\"\t\t\"%2\"\n"
                          "\t\"installdir\"\t\t\"%2\"\n\t\"StateFlags\"\t\t\"4\"\n}\n")
        .arg(appId, name)
        .toUtf8();
}

// Sections are numbered from 0 in the order of the paths. The path is filled in after the number,
// so a percent sign in it is not read as a marker.
QByteArray libraryFoldersText(const QStringList &paths)
{
    QString text = QStringLiteral("\"libraryfolders\"\n{\n");
    for (int i = 0; i < paths.size(); ++i) {
        text += QStringLiteral("\t\"%1\"\n\t{\n\t\t\"path\"\t\t\"%2\"\n\t\t\"label\"\t\t\"\"\n"
                               "\t\t\"contentid\"\t\t\"-2938475610293847561\"\n"
                               "\t\t\"totalsize\"\t\t\"0\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n")
                    .arg(i)
                    .arg(paths[i]);
    }
    return (text + QStringLiteral("}\n")).toUtf8();
}

// steamDir is relative to home. The steamapps/common directory is made even for an empty list of
// games. The returned path has its links resolved, so it can differ from home joined with
// steamDir.
QString writeSteamFixture(const QString &home, const QList<FixtureGame> &games, const QString &steamDir)
{
    const QString steam = steamDir + QLatin1Char('/');
    TreeEntries entries{{steam + QStringLiteral("steamapps/common/"), ""}};
    for (const FixtureGame &game : games) {
        entries.append({steam + QStringLiteral("steamapps/appmanifest_%1.acf").arg(game.appId),
                        appManifestText(game.appId, game.name)});
    }
    const QString config = steam + QStringLiteral("userdata/12345678/config/localconfig.vdf");
    entries.append({config, localConfigText(games)});
    if (!writeTree(home, entries))
        return {};
    return QFileInfo(home + QLatin1Char('/') + config).canonicalFilePath();
}

// Reads the account's memory, lets change edit it and writes it back. When reading fails, change
// is not called and nothing is written.
bool rememberForAccount(const std::function<void(AccountMemory &)> &change, const QString &accountId)
{
    const AccountMemoryFiles files;
    QString error;
    std::optional<AccountMemory> memory = files.read(accountId, &error);
    if (memory) {
        change(*memory);
        if (files.write(accountId, *memory, &error))
            return true;
    }
    qWarning("rememberForAccount: %s", qPrintable(error));
    return false;
}

std::optional<AccountMemory> rememberedForAccount(const QString &accountId)
{
    return AccountMemoryFiles().read(accountId);
}

QString steamFixtureRoot(const QString &home, const QString &steamDir)
{
    return QFileInfo(home + QLatin1Char('/') + steamDir).canonicalFilePath();
}

// Returns bare file names, not paths, of the files beside config that match, for example,
// localconfig.vdf.bak-tarvik-*.
QStringList localConfigBackups(const QString &config)
{
    const QFileInfo info(config);
    return QDir(info.absolutePath())
        .entryList({info.fileName() + QStringLiteral(".bak-tarvik-*")}, QDir::Files);
}

bool setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    // The time can be set only on an open file. ReadWrite keeps the contents, though it creates an
    // empty file if none exists.
    return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
}

QByteArray loginUsersText(const QList<FixtureAccount> &accounts)
{
    QString text = QStringLiteral("\"users\"\n{\n");
    for (const FixtureAccount &account : accounts) {
        // The section key is the account number plus a fixed offset, while userdata directories
        // use the bare number: 12345678 becomes 76561197972611406 here.
        text += QStringLiteral("\t\"%1\"\n\t{\n").arg(76561197960265728ULL + account.id.toULongLong());
        text += QStringLiteral("\t\t\"AccountName\"\t\t\"login%1\"\n").arg(account.id);
        if (!account.personaName.isEmpty())
            text += QStringLiteral("\t\t\"PersonaName\"\t\t\"%1\"\n").arg(account.personaName);
        text += QStringLiteral("\t\t\"RememberPassword\"\t\t\"1\"\n"
                               "\t\t\"WantsOfflineMode\"\t\t\"0\"\n"
                               "\t\t\"AllowAutoLogin\"\t\t\"1\"\n");
        text += QStringLiteral("\t\t\"MostRecent\"\t\t\"%1\"\n").arg(account.mostRecent ? 1 : 0);
        text += QStringLiteral("\t\t\"Timestamp\"\t\t\"1733000000\"\n\t}\n");
    }
    return (text + QStringLiteral("}\n")).toUtf8();
}

// The returned paths are in the order of accounts, so callers can match them by index. A failed
// write gives an empty list.
QStringList writeSteamAccounts(const QString &root, const QList<FixtureAccount> &accounts)
{
    TreeEntries entries{{QStringLiteral("config/loginusers.vdf"), loginUsersText(accounts)}};
    for (const FixtureAccount &account : accounts) {
        entries.append({QStringLiteral("userdata/%1/config/localconfig.vdf").arg(account.id),
                        localConfigText(account.games)});
    }
    if (!writeTree(root, entries))
        return {};
    QStringList paths;
    for (const FixtureAccount &account : accounts) {
        paths << QFileInfo(root + QStringLiteral("/userdata/%1/config/localconfig.vdf").arg(account.id))
                     .canonicalFilePath();
    }
    return paths;
}

// Returns at once, so call it before the code that opens the box: the timer fires within the box's
// own event loop. Boxes are answered in the order of buttons, which needs at least one entry. The
// lambda keeps the pointer seen, so that list must live until the last answer or
// stopAnsweringBoxes.
void answerBoxes(const QList<QMessageBox::StandardButton> &buttons, QList<SeenBox> *seen)
{
    auto *timer = new QTimer(qApp);
    auto pending = std::make_shared<QList<QMessageBox::StandardButton>>(buttons);
    auto answered = std::make_shared<QPointer<QMessageBox>>();
    auto polls = std::make_shared<int>(0);
    // At 20 ms a poll, 30000 / 20 = 1500 polls make 30 seconds. The count is not reset by an
    // answer, so this is the limit for the whole list, not for one box.
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (++*polls > 30000 / 20) { // a box that never came: give up rather than hang the test
            qWarning("answerBoxes: %lld box(es) never appeared", static_cast<long long>(pending->size()));
            timer->deleteLater();
            return;
        }
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A box may still be the active one at the poll after its answer, and must not use up the
        // next button. The QPointer becomes null when that box is destroyed, so a later box at the
        // same address still counts as new.
        if (!box || box == answered->data())
            return;
        // The details are copied before the click, after which the box may no longer exist.
        if (seen) {
            QMap<QMessageBox::StandardButton, QString> texts;
            for (QAbstractButton *b : box->buttons())
                texts.insert(box->standardButton(b), b->text());
            seen->append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), texts});
        }
        // The button is taken and the box marked before the click, because the click runs its
        // handlers immediately.
        const QMessageBox::StandardButton button = pending->takeFirst();
        *answered = box;
        if (QAbstractButton *b = box->button(button))
            b->click();
        else
            box->reject(); // the wanted button is missing: close the box as Escape would
        if (pending->isEmpty())
            timer->deleteLater();
    });
    boxAnswerers.append(timer);
    timer->start(20);
}

QStringList boxTexts(const QList<SeenBox> &seen)
{
    QStringList result;
    for (const SeenBox &box : seen)
        result << box.text;
    return result;
}

// Call it at the end of a test, so that a timer still waiting cannot answer a box of the next one.
void stopAnsweringBoxes()
{
    for (const QPointer<QTimer> &timer : std::as_const(boxAnswerers))
        delete timer.data();
    boxAnswerers.clear();
}

QWidgetList visibleTopLevelWidgets()
{
    QWidgetList visible;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            visible.append(w);
    }
    return visible;
}

QByteArray readFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    // Keeps two cases apart for callers: a file that cannot be opened gives a null array, an empty
    // file an empty array that is not null.
    if (bytes.isNull())
        bytes = QByteArray("");
    return bytes;
}

// Holds the earlier limit and signal handler until the destructor puts them back.
struct FileSizeLimit::Saved
{
    rlimit limit = {};
    sighandler_t handler = SIG_DFL;
};

FileSizeLimit::FileSizeLimit(qint64 bytes) : saved(std::make_unique<Saved>())
{
    getrlimit(RLIMIT_FSIZE, &saved->limit);
    // Comes before the lower limit: by default SIGXFSZ ends the process, but once it is ignored, a
    // write past the limit fails with an error that the tested code can handle.
    saved->handler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved->limit;
    // Lowers just the soft limit. The hard one stays, so the destructor can raise the soft limit
    // again without privileges.
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit is lifted before the old handler returns, so no write can meet the low limit with
    // the signal active.
    setrlimit(RLIMIT_FSIZE, &saved->limit);
    signal(SIGXFSZ, saved->handler);
}

QStringList storedSettingsKeys()
{
    QStringList keys = QSettings(QStringLiteral("TarvikSurge"), QStringLiteral("TarvikSurge")).allKeys();
    keys.removeIf([](const QString &key) {
        return key.startsWith(QLatin1String("compositor/")) || key.startsWith(QLatin1String("display/"));
    });
    return keys;
}

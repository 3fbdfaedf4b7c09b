#pragma once

// Shared helpers for the test executables: a private HOME, fixture trees with real symbolic links,
// fake programs on PATH, a fixture Steam installation, answering modal message boxes and acting on
// dialogs once they show.

#include "app/Translations.h"
#include "config/AccountMemory.h"

#include <QApplication>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

// Sets up the process before the application object exists: HOME points into a fresh temporary
// directory (so QSettings, the prefix file and the Steam paths all land there), the XDG variables
// that would lead elsewhere are cleared, and the offscreen platform is used unless told otherwise.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment &) = delete;
    TestEnvironment &operator=(const TestEnvironment &) = delete;
};

// A test's main: the environment above, the application with the program's English translation
// (texts read as the program shows them, "1 game" and "2 games", whatever the machine's language),
// then the test object's cases.
#define TARVIK_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        TestEnvironment environment;                                                                         \
        QApplication app(argc, argv);                                                                        \
        installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));                               \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

// The temporary HOME of this test process.
QString testHome();

// Empties HOME and the settings store, so the next case starts from nothing.
void resetHome();

// Sets (or, with std::nullopt, unsets) an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const std::optional<QByteArray> &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    QByteArray name;
    std::optional<QByteArray> saved;
};

// A symbolic link in a fixture tree, pointing at `target` (relative or absolute, as written).
struct Link
{
    QString target;
};

// A file's bytes or a symbolic link. A path that ends in '/' makes a directory.
struct TreeNode
{
    TreeNode(const char *text) : value(QByteArray(text)) {}
    TreeNode(const QByteArray &bytes) : value(bytes) {}
    TreeNode(const QString &text) : value(text.toUtf8()) {}
    TreeNode(const Link &link) : value(link) {}
    std::variant<QByteArray, Link> value;
};

using TreeEntries = QList<std::pair<QString, TreeNode>>;

// Writes the entries below root, creating parent directories. False (with a warning) on any failure.
bool writeTree(const QString &root, const TreeEntries &entries);

// Writes an executable shell script `dir/name` whose body follows "#!/bin/sh"; returns its path.
QString writeFakeProgram(const QString &dir, const QString &name, const QByteArray &body);

// Puts dir in front of PATH (or, with replace, makes it the whole PATH) for one scope.
class ScopedPath
{
public:
    explicit ScopedPath(const QString &dir, bool replace = false);

private:
    ScopedEnv env;
};

// One game of a fixture Steam installation. launchOptions is stored exactly as given, in the
// escaped form Steam keeps on disk; without launch options the app block has no such key.
struct FixtureGame
{
    QString appId;
    QString name;
    std::optional<QString> launchOptions;
};

// A localconfig.vdf in Steam's own layout (UserLocalConfigStore > Software > Valve > Steam > apps)
// with one block per game.
QString localConfigText(const QList<FixtureGame> &games);

// An app manifest as Steam writes it, naming the game and its install directory.
QByteArray appManifestText(const QString &appId, const QString &name);

// libraryfolders.vdf in today's form: one numbered block with a "path" per library.
QByteArray libraryFoldersText(const QStringList &paths);

// Writes a Steam installation below home: steamDir (relative to home) with steamapps, one
// appmanifest per game, and userdata/12345678/config/localconfig.vdf. Returns that file's
// canonical path (empty on failure).
QString writeSteamFixture(const QString &home, const QList<FixtureGame> &games,
                          const QString &steamDir = QStringLiteral(".local/share/Steam"));

// The account whose localconfig.vdf writeSteamFixture writes.
inline const QString fixtureAccountId = QStringLiteral("12345678");

// Changes what the tool remembers for an account, in that account's memory file under the test's
// HOME, as an earlier Apply would have left it. False (with a warning) on any failure.
bool rememberForAccount(const std::function<void(AccountMemory &)> &change,
                        const QString &accountId = fixtureAccountId);

// What the memory file of the account holds now: an empty memory without a file, std::nullopt
// when it cannot be read.
std::optional<AccountMemory> rememberedForAccount(const QString &accountId = fixtureAccountId);

// The canonical path of the Steam root such a fixture has below home (empty while there is none).
QString steamFixtureRoot(const QString &home = testHome(),
                         const QString &steamDir = QStringLiteral(".local/share/Steam"));

// The names of the backups beside localconfig.vdf (`config`), in name order.
QStringList localConfigBackups(const QString &config);

// Sets a file's modification time, as Steam's later writes would; false on failure.
bool setModified(const QString &path, const QDateTime &when);

// One Steam account of a fixture: its userdata directory name, its name in loginusers.vdf (none
// when empty), whether it logged in last, and the launch options of its localconfig.vdf.
struct FixtureAccount
{
    QString id;
    QString personaName;
    bool mostRecent = false;
    QList<FixtureGame> games;
};

// config/loginusers.vdf naming the accounts, with Steam's spelling of the keys.
QByteArray loginUsersText(const QList<FixtureAccount> &accounts);

// Writes root/config/loginusers.vdf and each account's userdata/<id>/config/localconfig.vdf below
// an existing Steam root. Returns those files' canonical paths, in account order (empty on failure).
QStringList writeSteamAccounts(const QString &root, const QList<FixtureAccount> &accounts);

// What a message box showed before it was answered.
struct SeenBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMap<QMessageBox::StandardButton, QString> buttonTexts; // the text on each of those buttons
};

// Answers the next modal message boxes, in order, by clicking the given buttons; each box's look is
// appended to *seen. The boxes' own exec() runs the event loop that fires the polling timer.
void answerBoxes(const QList<QMessageBox::StandardButton> &buttons, QList<SeenBox> *seen = nullptr);
inline void answerNextBox(QMessageBox::StandardButton button, QList<SeenBox> *seen = nullptr)
{
    answerBoxes({button}, seen);
}

// The texts of the boxes seen, in order.
QStringList boxTexts(const QList<SeenBox> &seen);

// Stops every answerer that is still waiting for a box (for a case in which no box should come).
void stopAnsweringBoxes();

// Calls `act` once, from the event loop, as soon as a window of type T is visible (a dialog that
// exec() shows runs the event loop that fires the polling timer); gives up after 30 seconds, or when
// `owner` (which should outlive what `act` uses) goes.
template <typename T>
void whenModalShows(QObject *owner, const std::function<void(T *)> &act)
{
    auto *timer = new QTimer(owner);
    auto polls = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        if (++*polls > 30000 / 20) {
            qWarning("whenModalShows: the window waited for never appeared");
            timer->deleteLater();
            return;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *shown = dynamic_cast<T *>(w); shown && shown->isVisible()) {
                timer->deleteLater();
                timer->stop();
                act(shown);
                return;
            }
        }
    });
    timer->start(20);
}

// Top-level widgets that are still visible (a test should leave none behind).
QWidgetList visibleTopLevelWidgets();

// Files written by this process may not grow beyond `bytes` while it lives; a write past the limit
// fails (EFBIG) instead of raising SIGXFSZ. Root is bound by it too.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    struct Saved;
    std::unique_ptr<Saved> saved;
};

// Bytes of a file, or a null QByteArray when it cannot be read.
QByteArray readFileBytes(const QString &path);

// The keys of the settings store but those of its caches of what was found on the machine (the
// compositor's options, which the window writes whenever it reads that list anew, and the display's
// mode): what the user's choices and Apply have stored.
QStringList storedSettingsKeys();

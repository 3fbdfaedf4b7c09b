#include "app/MainWindow.h"
#include "config/CompositorCheck.h"
#include "support/TestSupport.h"
#include "support/WindowFixture.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

const QString missingText =
    QStringLiteral("tarviksurge-gamescope was not found on PATH. Games that TarvikSurge manages will not "
                   "start until it is installed.");

QString prefixText(const QString &folder)
{
    return QStringLiteral("The gamescope library folder %1 does not exist, so managed games cannot load the "
                          "compositor's libraries from it.")
        .arg(folder);
}

QString unusableText(const QString &prefix, const QString &character)
{
    return QStringLiteral("The gamescope library path %1 holds %2, which no launch line can carry. Managed "
                          "games start without it until it is changed.")
        .arg(prefix, character);
}

QFrame *warningOf(MainWindow &window)
{
    return window.findChild<QFrame *>(QStringLiteral("compositorWarning"));
}

// The strip's text: that of the one label in it that has any.
QString stripText(MainWindow &window)
{
    QStringList texts;
    for (QLabel *label : warningOf(window)->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts << label->text();
    }
    return texts.size() == 1 ? texts.first() : QStringLiteral("<%1 labels with text>").arg(texts.size());
}

} // namespace

class TestCompositor : public QObject
{
    Q_OBJECT

    QTemporaryDir fixtures;
    HostPaths host;
    QString bin; // the whole PATH of each case

    // A compositor program that leaves a mark when it is run.
    void installCompositor(bool executable = true)
    {
        const QString path = writeFakeProgram(bin, QStringLiteral("tarviksurge-gamescope"),
                                              "touch \"" + QFile::encodeName(fixtures.path()) + "/ran\"");
        if (!executable)
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }

private slots:
    void initTestCase()
    {
        bin = fixtures.path() + "/bin";
        writeFakeXrandr(bin, "144.00");
        host = {fixtures.path() + "/drm", {}};
    }

    void init()
    {
        resetHome();
        QFile::remove(bin + "/tarviksurge-gamescope");
        QFile::remove(fixtures.path() + "/ran");
    }
    void cleanup() { QCOMPARE(visibleTopLevelWidgets(), QWidgetList()); }

    void strip_data()
    {
        QTest::addColumn<int>("compositor"); // 0 absent, 1 installed, 2 present but not executable
        QTest::addColumn<QString>("prefix"); // relative to the fixture folder; "" for none
        QTest::addColumn<QStringList>("lines");
        const QString lib = fixtures.path() + "/lib";
        const QString gone = fixtures.path() + "/gone";
        QTest::newRow("installed, no prefix") << 1 << "" << QStringList{};
        QTest::newRow("missing") << 0 << "" << QStringList{missingText};
        QTest::newRow("not executable counts as missing") << 2 << "" << QStringList{missingText};
        QTest::newRow("installed, prefix folder exists") << 1 << lib << QStringList{};
        QTest::newRow("installed, prefix folder missing") << 1 << gone << QStringList{prefixText(gone)};
        QTest::newRow("both missing") << 0 << gone << QStringList{missingText, prefixText(gone)};
        QTest::newRow("a library path with one folder missing")
            << 1 << lib + ":" + gone + ":" << QStringList{prefixText(gone)};
        QTest::newRow("prefix names a file")
            << 1 << lib + "/libfoo.so" << QStringList{prefixText(lib + "/libfoo.so")};
        // A path that no launch line can carry is named with its character, folder or not.
        QTest::newRow("a single quote in the prefix")
            << 1 << "/home/o'brien/gs" << QStringList{unusableText("/home/o'brien/gs", "a single quote (')")};
        QTest::newRow("a double quote in the prefix")
            << 1 << lib + "\"x" << QStringList{unusableText(lib + "\"x", "a double quote (\")")};
        QTest::newRow("a backslash in the prefix")
            << 1 << lib + "\\x" << QStringList{unusableText(lib + "\\x", "a backslash (\\)")};
        QTest::newRow("a control character in the prefix")
            << 0 << gone + "\x1b"
            << QStringList{missingText, unusableText(gone + "\x1b", "a control character (U+001B)")};
        QTest::newRow("blanks are quoted, not refused")
            << 1 << fixtures.path() + "/My Games" << QStringList{};
    }

    void strip()
    {
        QFETCH(int, compositor);
        QFETCH(QString, prefix);
        QFETCH(QStringList, lines);
        writeTree(fixtures.path(), {{"lib/libfoo.so", "\x7f"
                                                      "ELF"},
                                    {"My Games/libfoo.so", "\x7f"
                                                           "ELF"}});
        if (compositor > 0)
            installCompositor(compositor == 1);
        ScopedPath path(bin, true);
        ScopedEnv env("TARVIKSURGE_GAMESCOPE_PREFIX",
                      prefix.isEmpty() ? std::nullopt : std::optional(QFile::encodeName(prefix)));
        MainWindow window(host);
        QCOMPARE(warningOf(window)->isHidden(), lines.isEmpty());
        if (!lines.isEmpty()) {
            QCOMPARE(stripText(window), lines.join('\n'));
            QVERIFY(!warningOf(window)->toolTip().isEmpty());
        }
        if (compositor == 0)
            QVERIFY(warningOf(window)->toolTip().contains("PATH"));
        if (prefix.contains("gone") || prefix.contains("libfoo") || prefix.contains("'"))
            QVERIFY(warningOf(window)->toolTip().contains("TARVIKSURGE_GAMESCOPE_PREFIX"));
        QVERIFY(!QFile::exists(fixtures.path() + "/ran")); // looked up, never run
    }

    // Building the window shows no window: the strip is shown only once it is inside the window,
    // not as a window of its own for a moment.
    void noWindowWhileBuilding()
    {
        struct Shown : QObject
        {
            QStringList windows;
            bool eventFilter(QObject *object, QEvent *event) override
            {
                auto *widget = qobject_cast<QWidget *>(object);
                if (event->type() == QEvent::Show && widget && widget->isWindow())
                    windows << QString::fromLatin1(widget->metaObject()->className()) + ' ' +
                                   widget->objectName();
                return false;
            }
        } shown;
        ScopedPath path(bin, true);
        qApp->installEventFilter(&shown);
        MainWindow window(host);
        qApp->removeEventFilter(&shown);
        QVERIFY(!warningOf(window)->isHidden());
        QCOMPARE(shown.windows, QStringList());
    }

    void stripAtTheTop()
    {
        ScopedPath path(bin, true);
        MainWindow window(host);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QFrame *warning = warningOf(window);
        QVERIFY(warning->isVisible());
        for (QWidget *other : window.centralWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (other != warning && other->isVisible())
                QVERIFY2(other->y() > warning->y(), qPrintable(other->objectName()));
        }
        window.close();
    }

    void checkAgainAfterInstalling()
    {
        ScopedPath path(bin, true);
        MainWindow window(host);
        QVERIFY(!warningOf(window)->isHidden());
        installCompositor();
        warningOf(window)->findChild<QToolButton *>()->click();
        QVERIFY(warningOf(window)->isHidden());
        QVERIFY(!QFile::exists(fixtures.path() + "/ran"));
    }

    void missingPrefixFolders_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("missing");
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("root") << "/" << QStringList{};
        QTest::newRow("missing") << "/nonexistent-tarvik" << QStringList{"/nonexistent-tarvik"};
        QTest::newRow("empty parts are skipped")
            << ":/:/nonexistent-tarvik::" << QStringList{"/nonexistent-tarvik"};
    }

    void missingPrefixFolders()
    {
        QFETCH(QString, prefix);
        QFETCH(QStringList, missing);
        QCOMPARE(::missingPrefixFolders(prefix), missing);
    }
};

TARVIK_TEST_MAIN(TestCompositor)
#include "tst_compositor.moc"

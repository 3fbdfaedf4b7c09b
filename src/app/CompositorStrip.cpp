#include "app/CompositorStrip.h"

#include "app/PaneSupport.h"
#include "config/CompositorCheck.h"
#include "config/GamescopePrefix.h"
#include "config/LaunchOptionsCodec.h"
#include "library/GameLibrary.h"
#include "probe/CompositorProbe.h"
#include "probe/HostEnvironment.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVersionNumber>

namespace {

// Where each lacking option came in, and the newest of those versions: "Install gamescope 3.14.18 or
// later: --backend came with 3.14.18, -F with 3.12."
QString upgradeAdvice(const QStringList &lacking)
{
    QStringList came;
    QVersionNumber newest;
    for (const QString &option : lacking) {
        const QString since = compositorOptionSince(option);
        if (since.isEmpty())
            continue;
        //: %1 is an option of the compositor, %2 the gamescope version that brought it.
        came << CompositorStrip::tr("%1 came with %2").arg(option, since);
        newest = std::max(newest, QVersionNumber::fromString(since));
    }
    if (came.isEmpty())
        return CompositorStrip::tr("Install a newer tarviksurge-gamescope build, then click Check again.");
    //: %1 is a gamescope version, %2 a list such as "--backend came with 3.14.18, -F came with 3.12".
    return CompositorStrip::tr("Install a tarviksurge-gamescope build of gamescope %1 or later, then "
                               "click Check again (%2).")
        .arg(newest.toString(), came.join(QStringLiteral(", ")));
}

// The character as the strip names it.
QString prefixCharacterName(QChar c)
{
    if (c == u'\'')
        return CompositorStrip::tr("a single quote (')");
    if (c == u'"')
        return CompositorStrip::tr("a double quote (\")");
    if (c == u'\\')
        return CompositorStrip::tr("a backslash (\\)");
    return CompositorStrip::tr("a control character (U+%1)")
        .arg(QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0')).toUpper());
}

} // namespace

QString compositorName(const CompositorHelp &help)
{
    if (help.version.isEmpty())
        return CompositorStrip::tr("This tarviksurge-gamescope");
    //: %1 is the version the compositor's --help printed, such as 3.14.24.
    return CompositorStrip::tr("This tarviksurge-gamescope (version %1)").arg(help.version);
}

CompositorStrip::CompositorStrip(GameLibrary &library, QWidget *parent) : QFrame(parent), library(library)
{
    setObjectName(QStringLiteral("compositorWarning"));
    setStyleSheet(QStringLiteral("QFrame#compositorWarning { background-color: rgba(246, 116, 0, 40); "
                                 "border: 1px solid rgb(246, 116, 0); border-radius: 4px; }"));
    hide();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    // The icon is taken from the desktop's theme when the strip is first shown (showEvent).
    iconLabel = new QLabel;
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize) * 3 / 2;
    iconLabel->setFixedSize(size, size);
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    textLabel = new QLabel;
    textLabel->setObjectName(QStringLiteral("compositorWarningText"));
    textLabel->setWordWrap(true);
    textLabel->setTextFormat(Qt::PlainText); // it quotes a path from the configuration
    layout->addWidget(textLabel, 1);
    againButton = named(new QToolButton, "againButton");
    againButton->setText(tr("Chec&k again"));
    againButton->setToolTip(tr("Look for tarviksurge-gamescope and the library folder again, and read the "
                               "compositor's options again when it changed."));
    againButton->setAutoRaise(true);
    layout->addWidget(againButton, 0, Qt::AlignTop);
    connect(againButton, &QToolButton::clicked, this, [this] { checkCompositor(); });

    // Which options the lines use follows the games' records and checks.
    connect(&library, &GameLibrary::gamesChanged, this, [this] { showCompositorState(); });
    connect(&library, &GameLibrary::gamesReset, this, [this] { showCompositorState(); });
    connect(&library, &GameLibrary::compositorChanged, this, [this] { showCompositorState(); });
}

// The background run takes three seconds at most.
CompositorStrip::~CompositorStrip()
{
    if (recheck)
        recheck->wait();
}

void CompositorStrip::recheckAfterFirstPaint()
{
    const CompositorFacts &compositor = library.machine().compositor;
    if (compositor.script && !compositor.helpRan && window() != this)
        window()->installEventFilter(this);
}

bool CompositorStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == window()) {
        watched->removeEventFilter(this);
        // Once the paint is done.
        QTimer::singleShot(0, this, [this] { startRecheck(); });
    }
    return QFrame::eventFilter(watched, event);
}

void CompositorStrip::startRecheck()
{
    if (recheck)
        return;
    // Read here, on the GUI thread: the thread touches nothing but the copy.
    const QByteArrayList environment = environmentEntries();
    recheck.reset(QThread::create([this, environment] {
        CompositorFacts probed = probeCompositor(environment, std::nullopt);
        QMetaObject::invokeMethod(
            this, [this, probed = std::move(probed)]() mutable { takeRecheck(std::move(probed)); },
            Qt::QueuedConnection);
    }));
    recheck->start();
}

void CompositorStrip::takeRecheck(CompositorFacts probed)
{
    const CompositorFacts &known = library.machine().compositor;
    probed.helpRan = known.helpRan;
    if (probed == known)
        return;
    probed.helpRan = true; // so that the library keeps the new list
    library.setCompositor(std::move(probed));
}

QList<QWidget *> CompositorStrip::tabOrder() const
{
    return {againButton};
}

// The program is run with --help only, and may take up to three seconds.
void CompositorStrip::checkCompositor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    library.setCompositor(probeCompositor(environmentEntries(), library.knownCompositorHelp(), true));
    QApplication::restoreOverrideCursor();
}

void CompositorStrip::showCompositorState()
{
    // Shown without a parent, the strip would become a window of its own.
    if (!parentWidget())
        return;
    QStringList lines;
    QStringList advice;
    const CompositorFacts &compositor = library.machine().compositor;
    if (compositor.program.isEmpty()) {
        lines << tr("tarviksurge-gamescope was not found on PATH. Games that TarvikSurge manages will not "
                    "start until it is installed.");
        advice << tr("Install the tarviksurge-gamescope build so that its program lies in a folder on PATH, "
                     "such as /usr/local/bin or ~/.local/bin, then click Check again. In a terminal, "
                     "\"command -v tarviksurge-gamescope\" prints where it is found.");
    } else if (!compositor.help.known) {
        lines << tr("TarvikSurge could not read the options of tarviksurge-gamescope, so it cannot tell "
                    "whether the games it manages will start with it.");
        //: %1 is the compositor's path.
        advice << tr("It was run as \"%1 --help\", which should list its options and end at once. Run that "
                     "in a terminal to see what goes wrong, then click Check again.")
                      .arg(compositor.program);
    } else {
        if (const QStringList lacking = library.lackingOptions(); !lacking.isEmpty()) {
            //: %1 is "This tarviksurge-gamescope" with its version when known, %2 a list of options.
            lines << tr("%1 does not accept %2. Games that TarvikSurge manages will not start with it; "
                        "install a newer build.")
                         .arg(compositorName(compositor.help), lacking.join(QStringLiteral(", ")));
            advice << upgradeAdvice(lacking);
        }
        showLeftOutOptions(lines, advice);
    }
    const QString &prefix = library.machine().gamescopePrefix;
    const qsizetype unusable = unusablePrefixCharacter(prefix);
    if (unusable >= 0) {
        lines << tr("The gamescope library path %1 holds %2, which no launch line can carry. Managed games "
                    "start without it until it is changed.")
                     .arg(prefix, prefixCharacterName(prefix[unusable]));
        advice << tr("The path comes from TARVIKSURGE_GAMESCOPE_PREFIX, or else from "
                     "~/.config/tarviksurge/gamescope-prefix. Move the build's libraries to a folder whose "
                     "path has no quotes, backslashes or control characters, point the prefix there, then "
                     "restart TarvikSurge.");
    }
    const QStringList missing = unusable >= 0 ? QStringList() : missingPrefixFolders(prefix);
    for (const QString &folder : missing) {
        lines << tr("The gamescope library folder %1 does not exist, so managed games cannot load the "
                    "compositor's libraries from it.")
                     .arg(folder);
    }
    if (!missing.isEmpty()) {
        advice << tr("The folder comes from TARVIKSURGE_GAMESCOPE_PREFIX, or else from "
                     "~/.config/tarviksurge/gamescope-prefix. Point it at the folder that holds the build's "
                     "libraries, or remove it, then restart TarvikSurge.");
    }
    textLabel->setText(lines.join(QLatin1Char('\n')));
    setToolTip(advice.join(QStringLiteral("\n\n")));
    setVisible(!lines.isEmpty());
}

// The options the lines leave out because the build does not list them, and what the games lose
// by it. Without --backend a build before 3.14.18 runs in a window of the desktop anyway, which is
// what "--backend sdl" asks of the newer ones: that costs nothing and goes unsaid.
void CompositorStrip::showLeftOutOptions(QStringList &lines, QStringList &advice) const
{
    QStringList options;
    QStringList costs;
    QVersionNumber newest;
    for (const QString &option : LaunchOptionsCodec::leftOutOptions(library.machine().spelling())) {
        if (option == u"--force-windows-fullscreen")
            costs << tr("the game's window is not forced to fullscreen");
        else if (option == u"-g")
            costs << tr("the cursor is not grabbed");
        else
            continue;
        options << option;
        newest = std::max(newest, QVersionNumber::fromString(compositorOptionSince(option)));
    }
    if (options.isEmpty())
        return;
    //: %1 is "This tarviksurge-gamescope" with its version when known, %2 a list of options, %3 what
    //: the games lose without them, such as "the cursor is not grabbed".
    lines << tr("%1 does not list %2, so the launch lines leave them out: %3.")
                 .arg(compositorName(library.machine().compositor.help), options.join(QStringLiteral(", ")),
                      costs.join(QStringLiteral("; ")));
    //: %1 is a gamescope version.
    advice << tr("The games start without these options. A tarviksurge-gamescope build of gamescope %1 or "
                 "later has them: install one, then click Check again.")
                  .arg(newest.toString());
}

// The first look-up in the desktop's icon theme reads the theme's index, which takes longer than
// building the rest of the window; the strip is hidden while all is well, so its icon waits until
// the strip is shown on the screen.
void CompositorStrip::showEvent(QShowEvent *event)
{
    if (iconLabel->pixmap().isNull())
        iconLabel->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-warning"),
                                              style()->standardIcon(QStyle::SP_MessageBoxWarning))
                                 .pixmap(iconLabel->size()));
    QFrame::showEvent(event);
}

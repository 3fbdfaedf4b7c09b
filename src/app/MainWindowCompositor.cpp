// The warning strip above the GPU panel: whether the compositor and its library folders are there.

#include "app/MainWindow.h"
#include "config/CompositorCheck.h"
#include "config/GamescopePrefix.h"
#include "library/GameLibrary.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

// A warning strip in the manner of a KDE message widget: a tinted, framed band with an icon, the
// text, and what to do in its tooltip. Hidden while all is well; checkCompositor() decides, once
// the strip is inside the window (shown without a parent, it would become a window of its own).
QWidget *MainWindow::buildCompositorWarning()
{
    compositorWarning = new QFrame;
    compositorWarning->setObjectName(QStringLiteral("compositorWarning"));
    compositorWarning->setStyleSheet(
        QStringLiteral("QFrame#compositorWarning { background-color: rgba(246, 116, 0, 40); "
                       "border: 1px solid rgb(246, 116, 0); border-radius: 4px; }"));
    auto *layout = new QHBoxLayout(compositorWarning);
    layout->setContentsMargins(8, 6, 8, 6);
    auto *icon = new QLabel;
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize) * 3 / 2;
    icon->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-warning"),
                                     style()->standardIcon(QStyle::SP_MessageBoxWarning))
                        .pixmap(size, size));
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *text = new QLabel;
    text->setObjectName(QStringLiteral("compositorWarningText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText); // it quotes a path from the configuration
    layout->addWidget(text, 1);
    auto *again = new QToolButton;
    again->setText(tr("Chec&k again"));
    again->setToolTip(tr("Look for tarviksurge-gamescope and the library folder again."));
    again->setAutoRaise(true);
    layout->addWidget(again, 0, Qt::AlignTop);
    connect(again, &QToolButton::clicked, this, [this] { checkCompositor(); });
    return compositorWarning;
}

namespace {

// The character as the strip names it.
QString prefixCharacterName(QChar c)
{
    if (c == u'\'')
        return MainWindow::tr("a single quote (')");
    if (c == u'"')
        return MainWindow::tr("a double quote (\")");
    if (c == u'\\')
        return MainWindow::tr("a backslash (\\)");
    return MainWindow::tr("a control character (U+%1)")
        .arg(QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0')).toUpper());
}

} // namespace

// Looks the compositor up on PATH (it is never run) and checks the folders of the gamescope
// library prefix, then shows or hides the strip.
void MainWindow::checkCompositor()
{
    QStringList lines;
    QStringList advice;
    if (findCompositor().isEmpty()) {
        lines << tr("tarviksurge-gamescope was not found on PATH. Games that TarvikSurge manages will not "
                    "start until it is installed.");
        advice << tr("Install the tarviksurge-gamescope build so that its program lies in a folder on PATH, "
                     "such as /usr/local/bin or ~/.local/bin, then click Check again. In a terminal, "
                     "\"command -v tarviksurge-gamescope\" prints where it is found.");
    }
    const QString &prefix = library->gamescopePrefix();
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
    auto *text = compositorWarning->findChild<QLabel *>(QStringLiteral("compositorWarningText"));
    text->setText(lines.join(QLatin1Char('\n')));
    compositorWarning->setToolTip(advice.join(QStringLiteral("\n\n")));
    compositorWarning->setVisible(!lines.isEmpty());
}

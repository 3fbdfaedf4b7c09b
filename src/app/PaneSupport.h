#pragma once

#include <QLatin1String>
#include <QString>

class QVBoxLayout;
class QWidget;
struct SteamAccount;

// What the window's panes share: the title of their message boxes, the styles of the notes under
// their controls, and two small helpers for building them.

// The title of every message box of the window.
inline const QString boxTitle = QStringLiteral("TarvikSurge");
// The grey notes under the controls.
inline const QString noteStyle = QStringLiteral("color: gray; font-size: 8pt;");
// A text the tool cannot use: the field framed and the note under it in red.
inline const QString invalidNoteStyle = QStringLiteral("color: rgb(218, 68, 83); font-size: 8pt;");
inline const QString invalidEditStyle =
    QStringLiteral("QLineEdit { border: 1px solid rgb(218, 68, 83); border-radius: 2px; padding: 1px; }");
// A warning in the text's own size.
inline const QString warningStyle = QStringLiteral("color: #d35400;");

// The widget with its object name, which is the name of the member that holds it.
template <typename W>
W *named(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// An account as the window names it: its persona name and id ("Alice (12345678)"), or the id
// alone. Two accounts can share a name, and the id is the folder under userdata that holds its
// files.
QString accountDescription(const SteamAccount &account);

// A "Label: [widget]" row whose widget takes the spare width; the label's mnemonic goes to it.
void addRow(QVBoxLayout *layout, const QString &label, QWidget *widget);

// Edits of localconfig.vdf texts: editLaunchOptions on one app, and editLaunchOptionsBatch against
// the same changes applied one by one.
//
// Input: the file's text, then NUL, app id, NUL, launch options, and more such (app id, options)
// pairs. Only the digits of an app id count; without any, the first app key of the text is taken.

#include "FuzzCheck.h"

#include "steam/LocalConfigReader.h"
#include "steam/LocalConfigWriter.h"
#include "support/VdfFixtures.h"

#include <QSet>

namespace {

constexpr int maxChanges = 8;
constexpr int maxOtherApps = 24;

// Every quoted decimal string of the text (the app ids it may know), a few at most.
QStringList appIdsIn(const QString &text)
{
    return quotedDecimalIds(text, {}, maxOtherApps);
}

bool blocksOverlap(const BlockSpan &a, const BlockSpan &b)
{
    return a.open >= 0 && b.open >= 0 && a.open <= b.close && b.open <= a.close;
}

void checkOneEdit(const QString &text, const QString &appId, const QString &line, const QString &otherLine)
{
    const QString untouched = QStringLiteral("(untouched)");
    QString error = untouched;
    const std::optional<QString> edited = editLaunchOptions(text, appId, line, &error);
    const QString context = QStringLiteral("app %1, line %2").arg(appId, shown(line));
    if (!edited) {
        FUZZ_CHECK(writerErrorTexts(appId).contains(error),
                   context + QStringLiteral(": unknown error ") + error);
        QString again = untouched;
        FUZZ_CHECK(!editLaunchOptions(text, appId, line, &again) && again == error,
                   context + QStringLiteral(": a second try gave ") + again);
        return;
    }
    FUZZ_CHECK(error == untouched, context + QStringLiteral(": error set on success: ") + error);
    FUZZ_CHECK(isStorableLaunchOptions(line), context);
    const QString readBack = readLaunchOptions(*edited, appId);
    FUZZ_CHECK(readBack == line && !readBack.isNull(),
               context + QStringLiteral(": reads back as ") +
                   (readBack.isNull() ? QStringLiteral("(none)") : shown(readBack)));
    // The scan takes the line from the index: it must read the same.
    const QHash<QString, QString> index = indexLaunchOptions(*edited);
    FUZZ_CHECK(index.contains(appId) && index.value(appId) == line,
               context + QStringLiteral(": the index reads ") +
                   (index.contains(appId) ? shown(index.value(appId)) : QStringLiteral("(none)")));

    // Nothing outside the value (or the inserted entry or block) changed.
    const QString change = unexpectedChange(text, *edited, appId, line);
    FUZZ_CHECK(change.isEmpty(), context + QStringLiteral(": ") + change);

    // Every other app reads as before, except one whose block nests with the edited one.
    const BlockSpan apps = findAppsBlock(text);
    const BlockSpan target = findAppBlock(text, apps, appId);
    for (const QString &other : appIdsIn(text)) {
        if (other == appId || blocksOverlap(target, findAppBlock(text, apps, other)))
            continue;
        const QString before = readLaunchOptions(text, other);
        const QString after = readLaunchOptions(*edited, other);
        FUZZ_CHECK(
            after == before && after.isNull() == before.isNull(),
            context +
                QStringLiteral(": app %1 changed from %2 to %3").arg(other, shown(before), shown(after)));
    }

    // What the writer produced can be edited again: the same line changes nothing, and another
    // line followed by this one gives the same text back.
    QString againError;
    const std::optional<QString> again = editLaunchOptions(*edited, appId, line, &againError);
    FUZZ_CHECK(again, context + QStringLiteral(": the written text cannot be edited again: ") + againError);
    FUZZ_CHECK(*again == *edited, context + QStringLiteral(": writing the same line again changed the text"));
    if (const std::optional<QString> other = editLaunchOptions(*edited, appId, otherLine)) {
        QString backError;
        const std::optional<QString> back = editLaunchOptions(*other, appId, line, &backError);
        FUZZ_CHECK(back,
                   context + QStringLiteral(": cannot go back from %1: ").arg(shown(otherLine)) + backError);
        FUZZ_CHECK(*back == *edited,
                   context + QStringLiteral(": going back from %1 gave another text").arg(shown(otherLine)));
    }
}

// editLaunchOptionsBatch must give exactly what editLaunchOptions gives applied change by change.
void checkBatch(const QString &text, const QList<LaunchOptionsChange> &changes)
{
    const LaunchOptionsBatch inTurn = editsInTurn(text, changes);
    const QString &expected = inTurn.text;
    const QList<std::pair<QString, QString>> &expectedFailures = inTurn.failures;
    const LaunchOptionsBatch batch = editLaunchOptionsBatch(text, changes);
    FUZZ_CHECK(batch.text == expected,
               QStringLiteral("the batch's text differs from %1 edits in turn").arg(changes.size()));
    FUZZ_CHECK(editLaunchOptionsBatch(text, changes, BatchText::Utf8).utf8 == expected.toUtf8(),
               QStringLiteral("the batch's bytes differ from %1 edits in turn").arg(changes.size()));
    FUZZ_CHECK(batch.failures.size() == expectedFailures.size(),
               QStringLiteral("%1 failures in the batch, %2 in turn")
                   .arg(batch.failures.size())
                   .arg(expectedFailures.size()));
    for (qsizetype i = 0; i < batch.failures.size(); ++i) {
        FUZZ_CHECK(batch.failures[i] == expectedFailures[i],
                   QStringLiteral("failure %1: batch (%2, %3), in turn (%4, %5)")
                       .arg(i)
                       .arg(batch.failures[i].first, batch.failures[i].second, expectedFailures[i].first,
                            expectedFailures[i].second));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = splitInput(data, size);
    const QString text = QString::fromUtf8(parts[0]);
    const QStringList known = appIdsIn(text);
    const QString fallbackId = known.isEmpty() ? QStringLiteral("10") : known.first();

    QList<LaunchOptionsChange> changes;
    for (qsizetype i = 1; i < parts.size() && changes.size() < maxChanges; i += 2) {
        QString appId = digitsOf(parts[i]);
        if (appId.isEmpty())
            appId = fallbackId;
        const QString line = i + 1 < parts.size()
                                 ? QString::fromUtf8(parts[i + 1])
                                 : QStringLiteral("TARVIKSURGE=1 tarviksurge-gamescope -- %command%");
        changes.append({appId, line});
    }
    if (changes.isEmpty())
        changes.append({fallbackId, QStringLiteral("-novid %command%")});

    const QString otherLine = changes.size() > 1 ? changes[1].launchOptions : QStringLiteral("");
    checkOneEdit(text, changes[0].appId, changes[0].launchOptions, otherLine);
    checkBatch(text, changes);
    return 0;
}

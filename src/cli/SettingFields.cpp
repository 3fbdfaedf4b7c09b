#include "cli/SettingFields.h"

#include "config/LaunchOptionsCodec.h"
#include "library/MachineFacts.h"
#include "library/SettingRules.h"

#include <QCoreApplication>

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(SettingFields)
};

QString onOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

QString sizeText(int width, int height)
{
    return QStringLiteral("%1x%2").arg(width).arg(height);
}

// Presenter pacing: the record's value for each name the command line uses.
const QList<std::pair<QString, int>> pacingValues = {
    {QStringLiteral("off"), 0}, {QStringLiteral("balanced"), 22}, {QStringLiteral("aggressive"), 14}};

QString pacingName(int pacing)
{
    for (const auto &[name, value] : pacingValues) {
        if (value == pacing)
            return name;
    }
    return pacingValues.first().first;
}

SettingRefusal malformed(const QString &message)
{
    return {SettingRefusal::Kind::Malformed, message};
}

SettingRefusal unavailable(const QString &message)
{
    return {SettingRefusal::Kind::Unavailable, message};
}

SettingRefusal notOnOff(const QString &name, const QString &value)
{
    //: %1 is a setting's name, %2 the value given.
    return malformed(Texts::tr("%1 is on or off, not \u201C%2\u201D.").arg(name, value));
}

} // namespace

QStringList settingNames()
{
    QStringList names;
    for (const auto &[name, value] : settingFields(GameConfig()))
        names << name;
    return names;
}

QList<std::pair<QString, QString>> settingFields(const GameConfig &config)
{
    QString cap = QStringLiteral("off");
    if (config.framecap)
        cap = config.caphz >= 1 ? QString::number(config.caphz) : QStringLiteral("auto");
    return {
        {QStringLiteral("upscaling"), onOff(config.upscaling)},
        {QStringLiteral("render"), sizeText(config.renderW, config.renderH)},
        {QStringLiteral("output"), sizeText(config.outputW, config.outputH)},
        {QStringLiteral("framegen"), onOff(config.framegen)},
        {QStringLiteral("method"), config.fgbackend == 1 ? QStringLiteral("lsfg") : QStringLiteral("mcfi")},
        {QStringLiteral("holdback"), QString::number(config.holdback == 2 ? 2 : 1)},
        {QStringLiteral("cap"), cap},
        {QStringLiteral("pacing"), pacingName(config.pacing)},
        {QStringLiteral("interpolate"), onOff(config.renderres)},
        {QStringLiteral("overlay"), onOff(config.debugoverlay)},
        {QStringLiteral("hdr"), onOff(config.hdr)},
        {QStringLiteral("mangohud"), onOff(config.mangohud)},
        {QStringLiteral("own"), config.ownOptions},
    };
}

SettingRefusal applySetting(GameConfig &config, const QString &assignment, const MachineFacts &machine,
                            bool lsfgAvailable)
{
    const qsizetype equals = assignment.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return malformed(Texts::tr("\u201C%1\u201D is no setting: write NAME=VALUE, such as upscaling=on.")
                             .arg(assignment));
    const QString name = assignment.left(equals);
    const QString value = assignment.mid(equals + 1);
    GameConfig edited = config;

    const auto setOnOff = [&](bool &field) -> SettingRefusal {
        if (value == QLatin1String("on"))
            field = true;
        else if (value == QLatin1String("off"))
            field = false;
        else
            return notOnOff(name, value);
        return {};
    };

    SettingRefusal refusal;
    if (name == QLatin1String("upscaling")) {
        refusal = setOnOff(edited.upscaling);
    } else if (name == QLatin1String("render") || name == QLatin1String("output")) {
        int &width = name == QLatin1String("render") ? edited.renderW : edited.outputW;
        int &height = name == QLatin1String("render") ? edited.renderH : edited.outputH;
        if (!parseResolution(value, width, height))
            refusal = malformed(QStringLiteral("%1=%2: %3").arg(name, value, resolutionHint()));
    } else if (name == QLatin1String("framegen")) {
        refusal = setOnOff(edited.framegen);
    } else if (name == QLatin1String("method")) {
        if (value == QLatin1String("mcfi"))
            edited.fgbackend = 0;
        else if (value == QLatin1String("lsfg") && lsfgAvailable)
            edited.fgbackend = 1;
        else if (value == QLatin1String("lsfg"))
            refusal = unavailable(lsfgUnavailableText());
        else
            refusal = malformed(Texts::tr("method is mcfi or lsfg, not \u201C%1\u201D.").arg(value));
    } else if (name == QLatin1String("holdback")) {
        if (value == QLatin1String("1") || value == QLatin1String("2"))
            edited.holdback = value.toInt();
        else
            refusal = malformed(Texts::tr("holdback is 1 or 2 frames, not \u201C%1\u201D.").arg(value));
    } else if (name == QLatin1String("cap")) {
        bool number = false;
        const int fps = value.toInt(&number, 10);
        if (value == QLatin1String("off")) {
            edited.framecap = false;
        } else if (value == QLatin1String("auto")) {
            edited.framecap = true;
            edited.caphz = 0;
        } else if (number && fps >= lowestFixedCap && fps <= highestFixedCap) {
            edited.framecap = true;
            edited.caphz = fps;
        } else {
            refusal = malformed(Texts::tr("cap is auto, off or a number of fps, not \u201C%1\u201D. %2")
                                    .arg(value, fixedCapHint()));
        }
    } else if (name == QLatin1String("pacing")) {
        bool known = false;
        for (const auto &[pacing, number] : pacingValues) {
            if (value == pacing) {
                edited.pacing = number;
                known = true;
            }
        }
        if (!known)
            refusal =
                malformed(Texts::tr("pacing is off, balanced or aggressive, not \u201C%1\u201D.").arg(value));
    } else if (name == QLatin1String("interpolate")) {
        refusal = setOnOff(edited.renderres);
    } else if (name == QLatin1String("overlay")) {
        refusal = setOnOff(edited.debugoverlay);
    } else if (name == QLatin1String("hdr")) {
        refusal = setOnOff(edited.hdr);
        // As in the window: what the compositor cannot run cannot be turned on, but can be turned off.
        if (!refusal && edited.hdr && !config.hdr && !hdrProblem(machine).isEmpty())
            refusal = unavailable(hdrProblem(machine));
    } else if (name == QLatin1String("mangohud")) {
        refusal = setOnOff(edited.mangohud);
        if (!refusal && edited.mangohud && !config.mangohud && !mangoHudProblem(machine).isEmpty())
            refusal = unavailable(mangoHudProblem(machine));
    } else if (name == QLatin1String("own")) {
        const QString problem = LaunchOptionsCodec::ownOptionsProblem(value);
        if (problem.isEmpty())
            edited.ownOptions = value;
        else
            refusal = malformed(problem);
    } else {
        //: %1 is the name given, %2 the list of names.
        refusal = malformed(Texts::tr("There is no setting %1. The settings are: %2.")
                                .arg(name, settingNames().join(QStringLiteral(", "))));
    }
    if (!refusal)
        config = edited;
    return refusal;
}

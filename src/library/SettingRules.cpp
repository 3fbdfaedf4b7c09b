#include "library/SettingRules.h"

#include "library/MachineFacts.h"

#include <QCoreApplication>
#include <QStringList>

namespace {

struct Texts
{
    Q_DECLARE_TR_FUNCTIONS(SettingRules)
};

} // namespace

bool parseResolution(const QString &text, int &width, int &height)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('x'));
    if (parts.size() != 2)
        return false;
    bool widthOk = false;
    bool heightOk = false;
    const int w = parts[0].toInt(&widthOk, 10);
    const int h = parts[1].toInt(&heightOk, 10);
    if (!widthOk || !heightOk)
        return false;
    if (w < 320 || w > 7680 || h < 200 || h > 4320)
        return false;
    width = w;
    height = h;
    return true;
}

QString resolutionHint()
{
    return Texts::tr("Type the size as WIDTHxHEIGHT, such as 1920x1080, from 320x200 to 7680x4320.");
}

QString downscaleWarning(const GameConfig &config)
{
    if (!config.upscaling || (config.renderW <= config.outputW && config.renderH <= config.outputH))
        return {};
    return Texts::tr(
        "The render resolution is larger than the output resolution, so FSR would scale the picture down.");
}

QString fixedCapHint()
{
    return Texts::tr("A fixed frame rate cap is a number from %1 to %2 fps.")
        .arg(lowestFixedCap)
        .arg(highestFixedCap);
}

QString lsfgUnavailableText()
{
    return Texts::tr("Lossless Scaling not found. Install it on Steam to enable LSFG frame generation.");
}

QString compositorOptionProblem(OptionSupport support, const QString &option)
{
    switch (support) {
    case OptionSupport::Accepted:
        return {};
    case OptionSupport::Lacking:
        //: %1 is an option of the compositor, such as --hdr-enabled.
        return Texts::tr("This tarviksurge-gamescope does not accept %1; install a newer build.").arg(option);
    case OptionSupport::Unknown:
        return Texts::tr("The options of tarviksurge-gamescope could not be read, so TarvikSurge "
                         "cannot tell whether it accepts %1.")
            .arg(option);
    case OptionSupport::NoCompositor:
        return Texts::tr("tarviksurge-gamescope was not found on PATH.");
    }
    return {};
}

QString hdrProblem(const MachineFacts &machine)
{
    const QString option = QStringLiteral("--hdr-enabled");
    return compositorOptionProblem(machine.optionSupport(option), option);
}

QString mangoappMissingText()
{
    return Texts::tr("mangoapp was not found on PATH. Install MangoHud to use its overlay.");
}

QString mangoHudProblem(const MachineFacts &machine)
{
    const QString option = QStringLiteral("--mangoapp");
    const QString problem = compositorOptionProblem(machine.optionSupport(option), option);
    if (problem.isEmpty() && !machine.compositor.mangoapp)
        return mangoappMissingText();
    return problem;
}

QString nameSearchKey(const QString &text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString key;
    key.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            key.append(c);
    }
    return key.toCaseFolded();
}

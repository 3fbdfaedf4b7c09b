#include "app/StartupChecks.h"

#include "probe/HostEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>

namespace {

bool isSet(const QByteArrayList &environment, QByteArrayView name)
{
    return !environmentValue(environment, name).isEmpty();
}

} // namespace

bool hasDisplay(const QByteArrayList &environment)
{
    return isSet(environment, "DISPLAY") || isSet(environment, "WAYLAND_DISPLAY") ||
           isSet(environment, "QT_QPA_PLATFORM");
}

bool showsWindows(const QByteArrayList &environment)
{
    // "offscreen:size=...": the platform's name comes before its options.
    const QByteArray platform = environmentValue(environment, "QT_QPA_PLATFORM").split(':').first().trimmed();
    if (platform == "offscreen" || platform == "minimal")
        return false;
    return hasDisplay(environment);
}

QString runtimeDirectory(const QByteArrayList &environment)
{
    const QByteArray runtime = environmentValue(environment, "XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QFile::decodeName(runtime);
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

InstanceLock::InstanceLock(const QString &directory)
    : file(QDir(directory).filePath(QStringLiteral("TarvikSurge.lock")))
{
    if (directory.isEmpty())
        return;
    lock = std::make_unique<QLockFile>(file);
    // The default would count any lock older than 30 seconds as stale, even that of a TarvikSurge
    // running for hours. Only a lock whose process is gone is stale.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        held = State::Held;
    else if (lock->error() == QLockFile::LockFailedError)
        held = State::HeldElsewhere;
}

InstanceLock::~InstanceLock() = default;

void InstanceLock::release()
{
    if (lock && held == State::Held)
        lock->unlock();
    held = State::NotAvailable;
}

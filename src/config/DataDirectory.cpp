#include "config/DataDirectory.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

QString toolDataDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/TarvikSurge");
}

InstanceLock::InstanceLock(const QString &dataDirectory)
    : file(QDir(dataDirectory).filePath(QStringLiteral("TarvikSurge.lock")))
{
    if (dataDirectory.isEmpty() || !QDir().mkpath(dataDirectory))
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

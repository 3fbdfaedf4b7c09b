#include "probe/GpuProbe.h"

#include <QFile>

QStringList pciIdsLocations()
{
    return {QStringLiteral("/usr/share/hwdata/pci.ids"), QStringLiteral("/usr/share/misc/pci.ids"),
            QStringLiteral("/var/lib/pciutils/pci.ids")};
}

QString readSysfsText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).trimmed();
}

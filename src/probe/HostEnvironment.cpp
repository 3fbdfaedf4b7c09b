/*
 * Copies the process environment into a list, looks names up in such a list, and counts the CPUs
 * in the process's affinity mask.
 */
#include "probe/HostEnvironment.h"

#include <sched.h>
#include <unistd.h>

QByteArrayList environmentEntries()
{
    QByteArrayList entries;
    for (char **entry = environ; entry && *entry; ++entry)
        entries.append(QByteArray(*entry));
    return entries;
}

QByteArray environmentValue(const QByteArrayList &environment, QByteArrayView name)
{
    for (const QByteArray &entry : environment) {
        // The '=' right after the name keeps PATH from matching an entry such as PATHEXT=x.
        if (entry.size() > name.size() && entry.startsWith(name) && entry.at(name.size()) == '=') {
            QByteArray value = entry.mid(name.size() + 1);
            return value.isNull() ? QByteArray("") : value;
        }
    }
    return {};
}

int availableCpus()
{
    cpu_set_t set;
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

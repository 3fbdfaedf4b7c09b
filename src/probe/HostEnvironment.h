#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

// The process environment as a value: NAME=value entries, in the form a child process is given.
// Code that runs beside the application's start-up takes such a copy rather than calling getenv,
// which is undefined while another thread changes the environment.

// A copy of the current environment, in its own order.
QByteArrayList environmentEntries();

// The value of the first entry named `name`; a null QByteArray when there is none.
QByteArray environmentValue(const QByteArrayList &environment, QByteArrayView name);

#include "app/PaneSupport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

void addRow(QVBoxLayout *layout, const QString &label, QWidget *widget)
{
    auto *row = new QHBoxLayout;
    auto *text = new QLabel(label);
    text->setBuddy(widget);
    row->addWidget(text, 0);
    row->addWidget(widget, 1);
    layout->addLayout(row);
}

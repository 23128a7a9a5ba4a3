#include "BorderLayout.h"

#include <QWidget>

// Placeholder until the layout lands.
BorderLayout::BorderLayout() = default;
BorderLayout::~BorderLayout() = default;
QSize BorderLayout::sizeHint() const { return {}; }
void BorderLayout::setGeometry(const QRect &rect) { QLayout::setGeometry(rect); }
void BorderLayout::invalidate() { QLayout::invalidate(); }
void BorderLayout::addItem(QLayoutItem *item) { delete item; }
int BorderLayout::count() const { return 0; }
QLayoutItem *BorderLayout::itemAt(int) const { return nullptr; }
QLayoutItem *BorderLayout::takeAt(int) { return nullptr; }

void setLayoutData(QWidget *control, const QVariant &data)
{
    control->setProperty("layoutData", data);
}

QVariant getLayoutData(const QWidget *control)
{
    return control->property("layoutData");
}

#include "BorderLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>
#include <utility>

namespace {

constexpr int DEFAULT = -1; // the hint that asks for the preferred measure
constexpr int REGIONS = 5;

// Private name, so that no other code's dynamic property can meet it.
constexpr char layoutDataProperty[] = "_vespalia_layoutData";

std::optional<BorderLayout::BorderData> borderData(const QWidget *control)
{
    const QVariant data = getLayoutData(control);
    // An exact type test: value<BorderData>() would read any other data as a default CENTER.
    if (data.metaType() != QMetaType::fromType<BorderLayout::BorderData>())
        return std::nullopt;
    return data.value<BorderLayout::BorderData>();
}

// Windows among the children (menus, dialogs) are not arranged inside the composite.
QList<QWidget *> getChildren(const QWidget *composite)
{
    QList<QWidget *> children;
    for (QObject *object : composite->children()) {
        auto *child = qobject_cast<QWidget *>(object);
        if (child && !child->isWindow())
            children.append(child);
    }
    return children;
}

// A hint of -1 means "no preference"; Qt's own layouts read it as 0, and a preferred
// size is never negative.
QSize preferredSize(const QWidget *control)
{
    return control->sizeHint().expandedTo(QSize(0, 0));
}

// A negative width or height is meant as empty. Qt keeps it as given on a widget that has
// been created (height() then answers negative) and makes it 0 only before that.
void setBounds(QWidget *control, int x, int y, int width, int height)
{
    control->setGeometry(x, y, std::max(width, 0), std::max(height, 0));
}

} // namespace

BorderLayout::BorderLayout()
{
    setContentsMargins(0, 0, 0, 0);
}

BorderLayout::~BorderLayout() = default;

QSize BorderLayout::computeSize(QWidget *composite, int wHint, int hHint, bool flushCache)
{
    if (!sizes || flushCache)
        refreshSizes(getChildren(composite));
    return QSize(wHint == DEFAULT ? width : wHint, hHint == DEFAULT ? height : hHint);
}

void BorderLayout::layout(QWidget *composite, bool flushCache)
{
    arrange(composite, flushCache, nullptr);
}

void BorderLayout::arrange(QWidget *composite, bool flushCache, const QRect *clientArea)
{
    if (flushCache || !sizes)
        refreshSizes(getChildren(composite));
    const QRect ca = clientArea ? *clientArea : composite->contentsRect();

    const QSize north = (*sizes)[NORTH];
    const QSize south = (*sizes)[SOUTH];
    const QSize east = (*sizes)[EAST];
    const QSize west = (*sizes)[WEST];
    const int middleY = ca.y() + north.height();
    const int middleHeight = ca.height() - north.height() - south.height();

    // Each entry is read just before its placement: a placement sends events that may
    // destroy another child.
    if (QWidget *control = controls[NORTH])
        setBounds(control, ca.x(), ca.y(), ca.width(), north.height());
    if (QWidget *control = controls[SOUTH])
        setBounds(control, ca.x(), ca.y() + ca.height() - south.height(), ca.width(),
                  south.height());
    if (QWidget *control = controls[WEST])
        setBounds(control, ca.x(), middleY, west.width(), middleHeight);
    if (QWidget *control = controls[EAST])
        setBounds(control, ca.x() + ca.width() - east.width(), middleY, east.width(), middleHeight);
    if (QWidget *control = controls[CENTER])
        setBounds(control, ca.x() + west.width(), middleY, ca.width() - west.width() - east.width(),
                  middleHeight);
}

void BorderLayout::refreshSizes(const QList<QWidget *> &children)
{
    for (QWidget *child : children) {
        const std::optional<BorderData> data = borderData(child);
        if (!data || data->region < 0 || data->region >= REGIONS)
            continue;
        controls[data->region] = child;
        std::unique_ptr<QWidgetItem> &item = items[data->region];
        if (!item || item->widget() != child)
            item = std::make_unique<QWidgetItem>(child);
    }

    width = 0;
    height = 0;
    if (!sizes)
        sizes.emplace();
    for (int region = 0; region < REGIONS; ++region) {
        QWidget *control = controls[region];
        if (!control)
            items[region].reset();
        (*sizes)[region] = control ? preferredSize(control) : QSize(0, 0);
    }

    const QSize &n = (*sizes)[NORTH];
    const QSize &s = (*sizes)[SOUTH];
    const QSize &c = (*sizes)[CENTER];
    const QSize &e = (*sizes)[EAST];
    const QSize &w = (*sizes)[WEST];
    width = std::max({ 0, n.width(), w.width() + c.width() + e.width(), s.width() });
    height = n.height() + std::max({ w.height(), e.height(), c.height() }) + s.height();
}

QSize BorderLayout::sizeHint() const
{
    QWidget *composite = parentWidget();
    if (!composite)
        return {};
    // Qt asks through a const call, but an answer may have to fill the cache first.
    auto *self = const_cast<BorderLayout *>(this);
    return self->computeSize(composite, DEFAULT, DEFAULT, std::exchange(self->flushPending, false));
}

void BorderLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    if (QWidget *composite = parentWidget())
        arrange(composite, std::exchange(flushPending, false), &rect);
}

void BorderLayout::invalidate()
{
    flushPending = true;
    QLayout::invalidate();
}

void BorderLayout::addItem(QLayoutItem *item)
{
    // The item itself is not kept: a widget belongs by being a child with a BorderData.
    const std::unique_ptr<QLayoutItem> added(item);
    QWidget *control = item ? item->widget() : nullptr;
    QWidget *composite = parentWidget();
    if (!control || !composite) {
        qWarning("BorderLayout::addItem: only a widget can be added, once the layout is set on "
                 "its widget");
        return;
    }
    if (control->parentWidget() != composite)
        addChildWidget(control);
    if (!borderData(control))
        setLayoutData(control, QVariant::fromValue(BorderData(CENTER)));
    invalidate();
}

int BorderLayout::regionOfItem(int index) const
{
    if (index < 0)
        return -1;
    for (int region = 0; region < REGIONS; ++region) {
        QWidget *control = controls[region];
        if (!control || !items[region] || items[region]->widget() != control)
            continue;
        const bool listedBefore = std::any_of(controls.begin(), controls.begin() + region,
                                              [control](QWidget *c) { return c == control; });
        if (!listedBefore && index-- == 0)
            return region;
    }
    return -1;
}

int BorderLayout::count() const
{
    int n = 0;
    while (regionOfItem(n) >= 0)
        ++n;
    return n;
}

QLayoutItem *BorderLayout::itemAt(int index) const
{
    const int region = regionOfItem(index);
    return region < 0 ? nullptr : items[region].get();
}

QLayoutItem *BorderLayout::takeAt(int index)
{
    const int region = regionOfItem(index);
    if (region < 0)
        return nullptr;
    QWidget *control = controls[region];
    std::unique_ptr<QWidgetItem> taken = std::move(items[region]);
    for (int r = 0; r < REGIONS; ++r) {
        if (controls[r] == control) {
            controls[r] = nullptr;
            items[r].reset();
        }
    }
    // Qt also takes a widget out when it is moved to another parent (it has left the
    // children list by then); its layout data travels with it.
    const QWidget *composite = parentWidget();
    if (composite && composite->children().contains(control) && borderData(control))
        setLayoutData(control, QVariant());
    invalidate();
    return taken.release();
}

void setLayoutData(QWidget *control, const QVariant &data)
{
    control->setProperty(layoutDataProperty, data);
}

QVariant getLayoutData(const QWidget *control)
{
    return control->property(layoutDataProperty);
}

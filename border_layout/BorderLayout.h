#pragma once

#include <QLayout>
#include <QList>
#include <QPointer>
#include <QSize>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>

class QWidgetItem;

// Arranges a window's children into five regions by the region number each child carries
// in its layout data (a BorderLayout::BorderData). North and south span the width at their
// preferred heights, west and east span the height between them at their preferred widths,
// and the centre takes the rest.
//
// A widget joins the layout by being a direct child (not a window) of the layout's widget
// with a BorderData attached; the layout takes it in at its next refresh. The children's
// preferred sizes are cached: a pass measures them again only after invalidate(), which Qt
// also calls when a child's size hint changes (QWidget::updateGeometry()).
class BorderLayout : public QLayout
{
    Q_OBJECT

public:
    static constexpr int NORTH = 0;
    static constexpr int SOUTH = 1;
    static constexpr int CENTER = 2;
    static constexpr int EAST = 3;
    static constexpr int WEST = 4;

    class BorderData
    {
    public:
        BorderData() = default;
        // Not range-checked: a region outside NORTH..WEST makes the layout pass the widget over.
        explicit BorderData(int region) : region(region) { }
        int region = CENTER;
    };

    BorderLayout();
    ~BorderLayout() override;

    QSize computeSize(QWidget *composite, int wHint, int hHint, bool flushCache);
    void layout(QWidget *composite, bool flushCache);
    using QLayout::layout; // QLayoutItem::layout(), which the overload above would hide

    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;

    // Adding a widget moves it into the layout's widget and tags it CENTER unless it already
    // carries a BorderData; taking an item out empties the widget's regions and, while it is
    // still a child, removes its BorderData so that the next refresh does not take it back.
    // The items are the widgets that hold a region, each once, in region order.
    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    // The widget holding each region; a destroyed one reads as empty and is passed over.
    std::array<QPointer<QWidget>, 5> controls;
    // The preferred size of each region's widget, (0, 0) for an empty region; absent until
    // the first refresh.
    std::optional<std::array<QSize, 5>> sizes;
    int width = 0;
    int height = 0;

private:
    void refreshSizes(const QList<QWidget *> &children);
    void arrange(QWidget *composite, bool flushCache, const QRect *clientArea);
    int regionOfItem(int index) const;

    // The QLayoutItem that stands for each region's widget in the item interface.
    std::array<std::unique_ptr<QWidgetItem>, 5> items;
    // Set by invalidate(): Qt's next size query or placement flushes the cache.
    bool flushPending = false;
};

Q_DECLARE_METATYPE(BorderLayout::BorderData)

// The layout data attached to a control, the way a layout reads its children's wishes.
// Any kind of data may be attached; only a BorderLayout::BorderData places the control.
void setLayoutData(QWidget *control, const QVariant &data);
QVariant getLayoutData(const QWidget *control);

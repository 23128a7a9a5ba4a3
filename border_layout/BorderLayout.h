#pragma once

#include <QLayout>
#include <QPointer>
#include <QVariant>

#include <array>
#include <optional>

// Arranges a window's children into five regions by the region number each child carries
// in its layout data (a BorderLayout::BorderData).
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
        explicit BorderData(int region) : region(region) { }
        int region = CENTER;
    };

    BorderLayout();
    ~BorderLayout() override;

    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;
    void invalidate() override;
    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
};

Q_DECLARE_METATYPE(BorderLayout::BorderData)

// The layout data attached to a control, the way a layout reads its children's wishes.
void setLayoutData(QWidget *control, const QVariant &data);
QVariant getLayoutData(const QWidget *control);
